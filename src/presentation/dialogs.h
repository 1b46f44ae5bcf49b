#pragma once

// Every message box and file dialog of the program goes through one Dialogs
// object, so that tests can answer them without a modal loop. Message boxes
// show their texts as plain text.

#include <QMessageBox>
#include <QString>

#include <memory>

class QDialog;
class QUrl;
class QWidget;

class Dialogs {
public:
    virtual ~Dialogs() = default;

    // A question; returns the button pressed.
    virtual QMessageBox::StandardButton question(QWidget *parent, const QString &title,
                                                 const QString &text,
                                                 QMessageBox::StandardButtons buttons,
                                                 QMessageBox::StandardButton default_button);
    virtual void information(QWidget *parent, const QString &title, const QString &text);
    virtual void warning(QWidget *parent, const QString &title, const QString &text);
    // Empty text when the user cancels.
    virtual QString save_file_name(QWidget *parent, const QString &caption,
                                   const QString &directory, const QString &filter);
    virtual QString existing_directory(QWidget *parent, const QString &caption,
                                       const QString &directory);
    // Runs a dialog the window built (a prompt, the history) modally; its exec result.
    virtual int exec_dialog(QDialog &dialog);
    // A question asked with the warning icon: the answer starts risky work.
    virtual QMessageBox::StandardButton
    warning_question(QWidget *parent, const QString &title, const QString &text,
                     QMessageBox::StandardButtons buttons,
                     QMessageBox::StandardButton default_button);
    virtual void critical(QWidget *parent, const QString &title, const QString &text);
    // A warning question whose Yes destroys something (see destructive_box);
    // returns the button pressed.
    virtual QMessageBox::StandardButton destructive_question(QWidget *parent, const QString &title,
                                                             const QString &text,
                                                             const QString &confirm,
                                                             const QString &cancel);
    // Hands a location to the desktop (a folder opens in the file manager);
    // false when the desktop refused it.
    virtual bool open_url(const QUrl &url);
};

// The box of a question whose Yes destroys something: Yes reads `confirm`, No
// reads `cancel` and is the default, so Enter keeps what would be lost. Its
// object names ("destructiveDialog", "deleteConfirmButton",
// "cancelDeleteButton") give it the theme's alarming look. Not yet shown.
std::unique_ptr<QMessageBox> destructive_box(QWidget *parent, const QString &title,
                                             const QString &text, const QString &confirm,
                                             const QString &cancel);

// The dialogs in use; the plain Qt ones unless a test installed its own.
Dialogs &dialogs();
// Installs `replacement` (not owned); nullptr restores the plain Qt dialogs.
void set_dialogs(Dialogs *replacement);
