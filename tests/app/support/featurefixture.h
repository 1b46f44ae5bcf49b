#pragma once

// Helpers for the tests of links, preview, note actions, export and history:
// dialogs looked at as shown, and a window opened on a given note.

#include "support/windowfixture.h"

#include <QDialog>

#include <functional>
#include <memory>

// Shows each dialog the window runs, and the delete prompt as it is built, so
// the test can look at it in `inspect`; then answers as scripted.
class InspectingDialogs : public ScriptedDialogs {
public:
    std::function<void(QDialog &)> inspect;

    int exec_dialog(QDialog &dialog) override;
    QMessageBox::StandardButton destructive_question(QWidget *parent, const QString &title,
                                                     const QString &text, const QString &confirm,
                                                     const QString &cancel) override;
};

// A window on the store at db_path with the note note_id open at start-up,
// its body wholly in the editor.
std::unique_ptr<MainWindow> window_with_open_note(const QString &db_path, qint64 note_id);
// Makes the list entry of note_id current, as a click does.
void select_listed_note(MainWindow &window, qint64 note_id);
// The ids of the listed notes, in list order.
QList<qint64> listed_ids(const MainWindow &window);
