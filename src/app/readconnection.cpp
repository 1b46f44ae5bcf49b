/*
 * Keeps one read-only store between reads and hands it out by reference. Both at() overloads reach
 * it through _open, which replaces it only when none is kept, the path differs or a reopen is
 * asked for; the identity overload then compares the store against the caller's file.
 */
#include "app/readconnection.h"

#include "common/errors.h"
#include "store/database.h"

#include <QDir>

ReadConnection::ReadConnection() = default;
ReadConnection::~ReadConnection() = default;

NoteRepository &ReadConnection::at(const QString &path)
{
    return _open(path, false);
}

NoteRepository &ReadConnection::at(const QString &path,
                                   const std::optional<fileops::FileIdentity> &file)
{
    // A kept store on another file is opened afresh first, so a mismatch left after that means the
    // path itself names another file.
    NoteRepository &store = _open(path, _store && _store->file_identity() != file);
    if (store.file_identity() != file) {
        drop();
        throw DatabaseError(QStringLiteral("%1 is no longer the library in use")
                                .arg(QDir::toNativeSeparators(path)));
    }
    return store;
}

NoteRepository &ReadConnection::_open(const QString &path, bool reopen)
{
    if (reopen || !_store || _path != path) {
        drop();
        _store = std::make_unique<NoteRepository>(path, NoteRepository::Access::ReadOnly,
                                                  NoteRepository::Threads::OneAtATime);
        _path = path;
    }
    return *_store;
}

void ReadConnection::drop()
{
    _store.reset();
    _path.clear();
}
