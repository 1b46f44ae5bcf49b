#include "presentation/dialogs.h"

#include <QDialog>
#include <QDesktopServices>
#include <QFileDialog>
#include <QUrl>

namespace {

Dialogs *installed = nullptr;

QMessageBox::StandardButton show_box(QWidget *parent, QMessageBox::Icon icon, const QString &title,
                                     const QString &text, QMessageBox::StandardButtons buttons,
                                     QMessageBox::StandardButton default_button)
{
    // Titles, paths and error messages may hold user text: never rich text.
    QMessageBox box(icon, title, text, buttons, parent);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(default_button);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

} // namespace

QMessageBox::StandardButton Dialogs::question(QWidget *parent, const QString &title,
                                              const QString &text,
                                              QMessageBox::StandardButtons buttons,
                                              QMessageBox::StandardButton default_button)
{
    return show_box(parent, QMessageBox::Question, title, text, buttons, default_button);
}

void Dialogs::information(QWidget *parent, const QString &title, const QString &text)
{
    show_box(parent, QMessageBox::Information, title, text, QMessageBox::Ok, QMessageBox::Ok);
}

void Dialogs::warning(QWidget *parent, const QString &title, const QString &text)
{
    show_box(parent, QMessageBox::Warning, title, text, QMessageBox::Ok, QMessageBox::Ok);
}

QString Dialogs::save_file_name(QWidget *parent, const QString &caption, const QString &directory,
                                const QString &filter)
{
    return QFileDialog::getSaveFileName(parent, caption, directory, filter);
}

QString Dialogs::existing_directory(QWidget *parent, const QString &caption,
                                    const QString &directory)
{
    return QFileDialog::getExistingDirectory(parent, caption, directory);
}

int Dialogs::exec_dialog(QDialog &dialog)
{
    return dialog.exec();
}

QMessageBox::StandardButton Dialogs::warning_question(QWidget *parent, const QString &title,
                                                      const QString &text,
                                                      QMessageBox::StandardButtons buttons,
                                                      QMessageBox::StandardButton default_button)
{
    return show_box(parent, QMessageBox::Warning, title, text, buttons, default_button);
}

void Dialogs::critical(QWidget *parent, const QString &title, const QString &text)
{
    show_box(parent, QMessageBox::Critical, title, text, QMessageBox::Ok, QMessageBox::Ok);
}

bool Dialogs::open_url(const QUrl &url)
{
    return QDesktopServices::openUrl(url);
}

Dialogs &dialogs()
{
    static Dialogs plain;
    return installed ? *installed : plain;
}

void set_dialogs(Dialogs *replacement)
{
    installed = replacement;
}
