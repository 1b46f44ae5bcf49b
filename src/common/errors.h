#pragma once

// The typed failures the store, the exporter and the spell checker report.
// Each carries its fixed message text; callers match on the type.

#include <QString>

#include <stdexcept>

class ScrivelarkError : public std::runtime_error {
public:
    explicit ScrivelarkError(const QString &message)
        : std::runtime_error(message.toStdString()), _message(message)
    {
    }
    QString message() const { return _message; }

private:
    QString _message;
};

// A note or revision id that does not exist.
class NotFoundError : public ScrivelarkError {
public:
    using ScrivelarkError::ScrivelarkError;
};

// An unknown view, sort name or spell-checking language.
class InvalidValueError : public ScrivelarkError {
public:
    using ScrivelarkError::ScrivelarkError;
};

// Anything SQLite reports (with SQLite's message), and a backup whose integrity check fails.
class DatabaseError : public ScrivelarkError {
public:
    explicit DatabaseError(const QString &message, int sqlite_code = 0)
        : ScrivelarkError(message), _sqlite_code(sqlite_code)
    {
    }
    // SQLite's primary result code when SQLite reported the failure, else 0:
    // kept here because the connection's own code changes with what follows.
    int sqlite_code() const { return _sqlite_code; }

private:
    int _sqlite_code = 0;
};

// A note changed by another writer since the caller last read or wrote it,
// and therefore not overwritten.
class ConflictError : public DatabaseError {
public:
    using DatabaseError::DatabaseError;
};

// A file or folder operation the operating system refused, with the system's message.
class FileSystemError : public ScrivelarkError {
public:
    using ScrivelarkError::ScrivelarkError;
};
