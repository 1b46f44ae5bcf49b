/*
 * Default Qt implementations of the Dialogs calls, and the switch between them and an installed
 * replacement. Every message box goes through show_box or destructive_box, and both force plain
 * text. The file choosers, exec_dialog and open_url hand their work straight to Qt. dialogs()
 * returns whatever set_dialogs last installed, else a function-static Dialogs, so these defaults
 * run only while no replacement is set.
 */
#include "presentation/dialogs.h"

#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>
#include <QPushButton>
#include <QStyle>
#include <QUrl>

namespace {

// Not owned, and null selects the static default in dialogs(); whoever installs an object must
// keep it alive until it passes nullptr again.
Dialogs *installed = nullptr;

QMessageBox::StandardButton show_box(QWidget *parent, QMessageBox::Icon icon, const QString &title,
                                     const QString &text, QMessageBox::StandardButtons buttons,
                                     QMessageBox::StandardButton default_button)
{
    // Titles, paths and error messages may hold user text: never rich text.
    QMessageBox box(icon, title, text, buttons, parent);
    box.setTextFormat(Qt::PlainText);
    // Enter presses this button; it takes effect only if default_button is among buttons.
    box.setDefaultButton(default_button);
    // For standard buttons, exec returns the pressed button's enum value, so the int converts back
    // to StandardButton.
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
    // A single Ok button that is also the default; warning and critical below differ only in their
    // icon.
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

QMessageBox::StandardButton Dialogs::destructive_question(QWidget *parent, const QString &title,
                                                          const QString &text,
                                                          const QString &confirm,
                                                          const QString &cancel)
{
    // destructive_box builds the box and this call shows it modally; the unique_ptr deletes the
    // box when the call returns.
    const std::unique_ptr<QMessageBox> box = destructive_box(parent, title, text, confirm, cancel);
    return static_cast<QMessageBox::StandardButton>(box->exec());
}

bool Dialogs::open_url(const QUrl &url)
{
    return QDesktopServices::openUrl(url);
}

std::unique_ptr<QMessageBox> destructive_box(QWidget *parent, const QString &title,
                                             const QString &text, const QString &confirm,
                                             const QString &cancel)
{
    auto box = std::make_unique<QMessageBox>(parent);
    box->setObjectName(QStringLiteral("destructiveDialog"));
    box->setWindowTitle(title);
    box->setText(text);
    box->setTextFormat(Qt::PlainText);
    box->setIcon(QMessageBox::Warning);
    box->setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    // button() returns null for a button the box lacks, so each relabelling is guarded even though
    // both buttons were just set.
    if (QAbstractButton *no = box->button(QMessageBox::No)) {
        no->setObjectName(QStringLiteral("cancelDeleteButton"));
        no->setText(cancel);
        // No is the default, so pressing Enter answers Cancel and nothing is destroyed.
        box->setDefaultButton(QMessageBox::No);
    }
    if (QAbstractButton *yes = box->button(QMessageBox::Yes)) {
        yes->setObjectName(QStringLiteral("deleteConfirmButton"));
        yes->setText(confirm);
    }
    // Qt styled the buttons before they had these names; style them again so
    // that the sheet's rule for the confirming button reaches it.
    for (QAbstractButton *button : box->buttons()) {
        // Unpolish and then polish make the style evaluate its selectors again, so rules keyed on
        // the object names set above now match.
        button->style()->unpolish(button);
        button->style()->polish(button);
    }
    return box;
}

Dialogs &dialogs()
{
    static Dialogs plain;
    // installed is read on every call, so set_dialogs(nullptr) falls back to plain at once; plain
    // is built on the first call and lives for the rest of the process.
    return installed ? *installed : plain;
}

void set_dialogs(Dialogs *replacement)
{
    installed = replacement;
}
