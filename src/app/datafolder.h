#pragma once

// The file work of moving the database to another folder: a verified copy is
// written under a temporary name, whatever lies at the destination is put
// aside under a recovery name, and the copy takes the destination's name.
// Every rename is checked, and a failure puts the folder back as it was.

#include "store/database.h"

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <array>
#include <functional>
#include <memory>

namespace datafolder {

// The name a move always gives the database in its new folder.
inline constexpr char16_t DATABASE_FILE_NAME[] = u"scrivelark.db";

// The database file itself, then its write-ahead log and shared-memory index.
inline constexpr std::array<const char16_t *, 3> SUFFIXES = {u"", u"-wal", u"-shm"};

// ".scrivelark-transfer-" + the id's 32 hexadecimal digits + ".db" in folder.
QString temporary_copy_path(const QString &folder, const QUuid &id);

// "scrivelark-before-relocation-" + the local time as yyyy-MM-dd_HH-mm-ss
// + ".db" in folder.
QString recovery_path(const QString &folder, const QDateTime &local_time);

// Writes a verified copy of the store to the path it is given; throws on failure.
using CopyStore = std::function<void(const QString &temporary)>;
// Opens the store at the path it is given; throws on failure.
using OpenStore = std::function<std::unique_ptr<NoteRepository>(const QString &path)>;

// Places a verified copy at destination and returns the store opened on it:
//  1. copy into temporary_copy_path(destination's folder, id);
//  2. rename the destination and each of its companions that exist to the
//     recovery name (stamped with local_time) with the same suffix; a
//     companion without its database is put aside as well, since SQLite
//     would replay a stray log into the new file;
//  3. rename the copy (and any companion it has) onto the destination;
//  4. open it.
// On a failure in any step the copy is deleted, the files put aside get their
// names back, and the error is rethrown (FileSystemError for file work).
std::unique_ptr<NoteRepository> place_verified_copy(const QString &destination,
                                                    const CopyStore &copy, const OpenStore &open,
                                                    const QDateTime &local_time, const QUuid &id);

} // namespace datafolder
