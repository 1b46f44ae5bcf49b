#pragma once

// Helpers for the tests of links, preview, note actions, export and history:
// dialogs answered from a script, and a window opened on a given note.

#include "support/windowfixture.h"

#include <QDialog>

#include <functional>
#include <memory>

// Answers file dialogs with fixed paths and modal dialogs with `modal`, and
// records which kind of box showed which text.
class FeatureDialogs : public ScriptedDialogs {
public:
    QString file_name;
    QString folder;
    int file_requests = 0;
    QString suggested_name;
    // The folder the last folder chooser opened in.
    QString start_folder;
    QStringList questions;
    QStringList warnings;
    QStringList informations;
    // Runs in place of a modal dialog's exec; Rejected when unset.
    std::function<int(QDialog &)> modal;
    int modal_runs = 0;

    void reset();

    QMessageBox::StandardButton question(QWidget *parent, const QString &title, const QString &text,
                                         QMessageBox::StandardButtons buttons,
                                         QMessageBox::StandardButton default_button) override;
    void information(QWidget *, const QString &, const QString &text) override;
    void warning(QWidget *, const QString &, const QString &text) override;
    QString save_file_name(QWidget *, const QString &, const QString &directory,
                           const QString &) override;
    QString existing_directory(QWidget *, const QString &, const QString &) override;
    int exec_dialog(QDialog &dialog) override;
};

// A window on the store at db_path with the note note_id open at start-up.
std::unique_ptr<MainWindow> window_with_open_note(const QString &db_path, qint64 note_id);
// Makes the list entry of note_id current, as a click does.
void select_listed_note(MainWindow &window, qint64 note_id);
// The ids of the listed notes, in list order.
QList<qint64> listed_ids(const MainWindow &window);
