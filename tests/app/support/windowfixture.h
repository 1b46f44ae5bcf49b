#pragma once

// Helpers for driving the main window headless: the shared set-up, a store in
// a temporary folder, scripted answers for message boxes, and a count of note
// writes.

#include "app/mainwindow.h"
#include "support/scripteddialogs.h"

#include <QObject>
#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <memory>

class SettingsDialog;
struct sqlite3;

using test_support::ScriptedDialogs;

// The set-up every window test shares: English texts and test paths once;
// before each test no settings, a fresh folder with `_db_path` in it (not yet
// created) and no dialog expected; after it, a failure for every dialog the
// test expected that never came. A test adds its own steps in the hooks,
// never in slots of the same names.
class WindowTest : public QObject {
    Q_OBJECT
protected:
    virtual void prepare_test_case() {}
    virtual void prepare_test() {}
    virtual void finish_test() {}

    std::unique_ptr<QTemporaryDir> _folder;
    QString _db_path;
    ScriptedDialogs _dialogs;

private slots:
    void initTestCase();
    void init();
    void cleanup();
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
