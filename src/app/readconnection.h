#pragma once

// ReadConnection: a read-only connection to the library that a worker thread
// keeps between its reads, since opening one costs more than many reads. It
// is opened on first use, again for another path or file, and again after a
// read through it failed. Used from one thread at a time.

#include "common/fileops.h"

#include <QString>

#include <memory>
#include <optional>

class NoteRepository;

class ReadConnection {
public:
    ReadConnection();
    ~ReadConnection();

    // The store at `path`, opened read-only.
    NoteRepository &at(const QString &path);
    // The same, and that store must be the file `file` (a caller's
    // file_identity): a kept connection on another is opened again, and a
    // path that no longer names it throws DatabaseError.
    NoteRepository &at(const QString &path, const std::optional<fileops::FileIdentity> &file);
    // Closes the connection; the next read opens it again.
    void drop();

private:
    NoteRepository &_open(const QString &path, bool reopen);

    QString _path;
    std::unique_ptr<NoteRepository> _store;
};
