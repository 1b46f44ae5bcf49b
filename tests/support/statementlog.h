#pragma once

// The statements a connection runs, as written, while a StatementLog lives:
// for tests of what a store reads and how.

#include <QString>
#include <QStringList>

#include <sqlite3.h>

namespace test_support {

class StatementLog {
public:
    explicit StatementLog(sqlite3 *db) : _db(db)
    {
        sqlite3_trace_v2(db, SQLITE_TRACE_STMT, &StatementLog::record, this);
    }
    ~StatementLog() { sqlite3_trace_v2(_db, 0, nullptr, nullptr); }
    StatementLog(const StatementLog &) = delete;
    StatementLog &operator=(const StatementLog &) = delete;

    QStringList statements;

private:
    static int record(unsigned, void *self, void *, void *sql)
    {
        static_cast<StatementLog *>(self)->statements.append(
            QString::fromUtf8(static_cast<const char *>(sql)));
        return 0;
    }
    sqlite3 *_db;
};

} // namespace test_support
