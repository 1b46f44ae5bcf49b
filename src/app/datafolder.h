#pragma once

// The file work of moving the database to another folder: a verified copy is
// written under a temporary name, whatever lies at the destination is put
// aside under a recovery name, and the copy takes the destination's name.
// A database and its companions always move together, and a failure puts the
// folder back as it was, group by group.

#include "store/database.h"

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <functional>
#include <memory>

namespace datafolder {

// ".scrivelark-transfer-" + the id's 32 hexadecimal digits + ".db" in folder.
QString temporary_copy_path(const QString &folder, const QUuid &id);

// "scrivelark-before-relocation-" + the local time as yyyy-MM-dd_HH-mm-ss
// + ".db" in folder.
QString recovery_path(const QString &folder, const QDateTime &local_time);

// Removes what an interrupted move left in folder: temporary copies and their
// companions. A file that cannot be removed is left; it is never opened.
void remove_transfer_leftovers(const QString &folder);

// At start: remove_transfer_leftovers in each of `folders` (each once) but
// one where another Scrivelark may be moving a database: a move holds the
// lock of the database it places, DATABASE_FILE_NAME in that folder.
// Returns the folders looked through.
QStringList remove_interrupted_moves(const QStringList &folders);

// Writes a verified copy of the store to the path it is given; throws on failure.
using CopyStore = std::function<void(const QString &temporary)>;
// Opens the store at the path it is given (and records it as the one in use);
// throws on failure, and then nothing is recorded.
using OpenStore = std::function<std::unique_ptr<NoteRepository>(const QString &path)>;

// Places a verified copy at destination and returns the store opened on it:
//  0. remove leftovers of interrupted moves from the destination's folder;
//  1. copy into temporary_copy_path(destination's folder, id);
//  2. rename the destination and each of its companions that exist to the
//     recovery name (stamped with local_time) with the same suffix; a
//     companion without its database is put aside as well, since SQLite
//     would replay a stray log into the new file;
//  3. rename the copy (and any companion it has) onto the destination and
//     flush the folder;
//  4. open it.
// On a failure in any step the copy is removed and the files put aside get
// their names back, and the error is rethrown (FileSystemError for file
// work). A group that cannot come back whole stays whole under the recovery
// name, and the message says so.
std::unique_ptr<NoteRepository> place_verified_copy(const QString &destination,
                                                    const CopyStore &copy, const OpenStore &open,
                                                    const QDateTime &local_time, const QUuid &id);

} // namespace datafolder
