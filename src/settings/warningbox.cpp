/*
 * Shows the settings dialog's warnings, through an installed handler when there is one and
 * otherwise as a plain-text modal message box.
 */
#include "settings/warningbox.h"

#include <QMessageBox>

namespace settings {

namespace {

WarningHandler &installed_handler()
{
    // A single handler for the whole process. It stays empty, meaning the message box is used,
    // until one is installed.
    static WarningHandler handler;
    return handler;
}

} // namespace

void show_warning(QWidget *parent, const QString &title, const QString &text)
{
    // An empty std::function converts to false, so the box below is shown.
    if (const WarningHandler &handler = installed_handler()) {
        handler(parent, title, text);
        return;
    }
    // QMessageBox::warning, but with the text never taken for rich text.
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void set_warning_handler(WarningHandler handler)
{
    installed_handler() = std::move(handler);
}

} // namespace settings
