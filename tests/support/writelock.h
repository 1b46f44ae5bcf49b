#pragma once

// Holds a library's write lock as another program writing would, so that a
// write through any other connection waits until release(); optionally runs
// SQL in that transaction, committed on release. Released from any thread.

#include <QFile>
#include <QString>

#include <sqlite3.h>

#include <utility>

namespace test_support {

class WriteLock {
public:
    explicit WriteLock(const QString &file, const QString &sql = QString())
    {
        sqlite3_open(QFile::encodeName(file).constData(), &_db);
        sqlite3_busy_timeout(_db, 5000);
        _held = sqlite3_exec(_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK &&
                (sql.isEmpty() || sqlite3_exec(_db, sql.toUtf8().constData(), nullptr, nullptr,
                                               nullptr) == SQLITE_OK);
    }
    ~WriteLock()
    {
        release();
        sqlite3_close(_db);
    }
    WriteLock(const WriteLock &) = delete;
    WriteLock &operator=(const WriteLock &) = delete;

    bool held() const { return _held; }
    void release()
    {
        if (std::exchange(_held, false))
            sqlite3_exec(_db, "COMMIT", nullptr, nullptr, nullptr);
    }

private:
    sqlite3 *_db = nullptr;
    bool _held = false;
};

} // namespace test_support
