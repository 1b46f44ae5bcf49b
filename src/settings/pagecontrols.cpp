/*
 * Helpers for the settings pages: choose a combo item by its data, make a plain-text label, and
 * build the About page's link line as escaped rich text.
 */
#include "settings/pagecontrols.h"

#include "presentation/i18n.h"

#include <QComboBox>
#include <QLabel>

namespace settings {

void select_item_data(QComboBox *combo, const QVariant &value)
{
    const int index = combo->findData(value);
    combo->setCurrentIndex(index >= 0 ? index : 0);
}

QLabel *plain_label(const QString &text)
{
    auto *label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    return label;
}

QString about_website_html(const QString &url_template, const QString &website,
                           const QString &link_colour)
{
    const QString escaped = website.toHtmlEscaped();
    const QString style = link_colour.isEmpty()
                              ? QString()
                              : QStringLiteral(" style=\"color: ") + link_colour.toHtmlEscaped() +
                                    QStringLiteral("\"");
    const QString link = QStringLiteral("<a href=\"") + escaped + QStringLiteral("\"") + style +
                         QStringLiteral(">") + escaped + QStringLiteral("</a>");
    // The template is escaped before it is filled, and escaping leaves the braces of "{website}"
    // alone, so the link's tags stay live; for example "Site: {website}" with "a&b" gives "Site:
    // <a href=\"a&amp;b\">a&amp;b</a>".
    return i18n::fill_placeholders(url_template.toHtmlEscaped(),
                                   {{QStringLiteral("website"), link}});
}

} // namespace settings
