#pragma once

// DataFolderMove: the data folder the settings dialog offers. Shows it in
// the file manager, and moves the database to a chosen folder or back to the
// default one as a verified copy. A move replaces the store in use; the rest
// of the window it reaches only through the two callbacks it is given.

#include "store/database.h"

#include <QString>

#include <functional>
#include <memory>

class QWidget;
class SettingsDialog;

class DataFolderMove {
public:
    // Stores the editor's pending edits; false when they could not be stored.
    using SaveEdits = std::function<bool()>;
    // Shows what the store now in use holds; called after a move.
    using Reread = std::function<void()>;
    // Has every thread that keeps a connection of its own to the store in
    // use close it; called before the store is replaced.
    using ReleaseStore = std::function<void()>;

    // `store` is the store in use, replaced by a move; `organization` and
    // `application` name the settings file that records where it lives;
    // `window` parents the message boxes.
    DataFolderMove(std::unique_ptr<NoteRepository> &store, QString organization,
                   QString application, SaveEdits save_edits, Reread reread,
                   ReleaseStore release_store, QWidget *window);

    // Shows the folder of the database in use.
    void open_folder();
    // Asks, lets the user choose a folder and moves the database there.
    void change(SettingsDialog *dialog);
    // Moves the database back to the default data folder.
    void reset(SettingsDialog *dialog);
    // Moves the database to `destination`, asking first when a database is
    // there and `confirm_existing`; `dialog`, when given, shows the new path.
    void relocate(const QString &destination, SettingsDialog *dialog, bool confirm_existing = true);

private:
    // Records the folder a move copies to, so that the next start removes
    // the copy when the move is cut short; empty once it has ended.
    void record_move(const QString &folder) noexcept;

    std::unique_ptr<NoteRepository> &_store;
    QString _organization;
    QString _application;
    SaveEdits _save_edits;
    Reread _reread;
    ReleaseStore _release_store;
    QWidget *_window;
};
