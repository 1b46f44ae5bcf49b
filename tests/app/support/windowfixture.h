#pragma once

// Helpers for driving the main window headless: a store in a temporary
// folder, scripted answers for message boxes, and a count of note writes.

#include "app/mainwindow.h"
#include "presentation/dialogs.h"

#include <QList>
#include <QMessageBox>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>

class SettingsDialog;
struct sqlite3;

// Records every message box and answers questions with `answer`.
class ScriptedDialogs : public Dialogs {
public:
    QMessageBox::StandardButton answer = QMessageBox::Cancel;
    QStringList shown;

    QMessageBox::StandardButton question(QWidget *, const QString &, const QString &text,
                                         QMessageBox::StandardButtons,
                                         QMessageBox::StandardButton) override
    {
        shown << text;
        return answer;
    }
    void information(QWidget *, const QString &, const QString &text) override { shown << text; }
    void warning(QWidget *, const QString &, const QString &text) override { shown << text; }
    QString save_file_name(QWidget *, const QString &, const QString &, const QString &) override
    {
        return QString();
    }
    QString existing_directory(QWidget *, const QString &, const QString &) override
    {
        return QString();
    }
};

// Counts rows of the notes table that SQLite updates on a connection.
class NoteWriteCounter {
public:
    explicit NoteWriteCounter(sqlite3 *connection);
    ~NoteWriteCounter();
    int count = 0;

private:
    sqlite3 *_connection;
};

// Once per test process: English texts, test-mode standard paths.
void prepare_window_tests();
// Removes every settings key of the window.
void clear_window_settings();
// A repository on a fresh file in `folder`.
std::unique_ptr<NoteRepository> open_store(const QTemporaryDir &folder);
// Switches a connection between writable and refusing every write.
void set_read_only(NoteRepository &repository, bool read_only);
// Changes preferences as the user does: `choose` sets the settings dialog's
// controls, then the dialog is saved.
void save_settings(MainWindow &window, const std::function<void(SettingsDialog &)> &choose);
