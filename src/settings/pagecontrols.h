#pragma once

// Small steps shared by the settings dialog's page builders.

#include <QString>
#include <QVariant>

class QComboBox;
class QLabel;

namespace settings {

// Makes the item whose data equals value exactly current, or the first item
// when none does.
void select_item_data(QComboBox *combo, const QVariant &value);

// A new label that shows text as written, never as rich text.
QLabel *plain_label(const QString &text);

} // namespace settings

namespace settings {

// The About page's web-site line as rich text: url_template (a translated
// text with "{website}") escaped, with the placeholder filled by a link whose
// target and text are both website, drawn in link_colour when one is given
// (a label takes Qt's default link blue otherwise, whatever the theme).
QString about_website_html(const QString &url_template, const QString &website,
                           const QString &link_colour = QString());

} // namespace settings
