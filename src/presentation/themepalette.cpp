#include "presentation/theme.h"

#include <QApplication>
#include <QColor>
#include <QEvent>
#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace theme {

namespace {

bool shows_placeholder(const QObject *object)
{
    return qobject_cast<const QLineEdit *>(object) || qobject_cast<const QTextEdit *>(object) ||
           qobject_cast<const QPlainTextEdit *>(object);
}

void give_placeholder_colour(QWidget *widget, const QColor &colour)
{
    if (widget->palette().color(QPalette::PlaceholderText) == colour)
        return;
    QPalette palette = widget->palette();
    palette.setColor(QPalette::PlaceholderText, colour);
    widget->setPalette(palette);
}

// A style sheet gives every field a placeholder colour of its own (its text
// colour at half opacity) whenever it polishes it, over any palette the
// application or a parent sets. This gives the field the theme's colour back
// each time, in every window, dialog and popup.
class PlaceholderColour : public QObject {
public:
    using QObject::QObject;
    QColor colour;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if ((type == QEvent::Polish || type == QEvent::PaletteChange ||
             type == QEvent::StyleChange) &&
            colour.isValid() && shows_placeholder(watched))
            give_placeholder_colour(static_cast<QWidget *>(watched), colour);
        return false;
    }
};

} // namespace

void apply_palette(const QString &name)
{
    static PlaceholderColour *filter = nullptr;
    if (filter == nullptr) {
        filter = new PlaceholderColour(qApp);
        qApp->installEventFilter(filter);
    }
    filter->colour = QColor(theme_colour(name, QString::fromLatin1(PLACEHOLDER_COLOUR)));

    // New windows take it from the application palette as well.
    QPalette palette = QApplication::palette();
    palette.setColor(QPalette::PlaceholderText, filter->colour);
    QApplication::setPalette(palette);
    for (QWidget *widget : QApplication::allWidgets()) {
        if (shows_placeholder(widget))
            give_placeholder_colour(widget, filter->colour);
    }
}

} // namespace theme
