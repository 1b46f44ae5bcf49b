/*
 * Sets up store tests: each fixture owns a temporary folder, and open gives a repository on a file
 * there that reads its time from the fixture's ManualClock. The raw helpers open their own
 * read-write connection for each call. They run every statement of the SQL text in order, gather
 * the first column of each returned row as text, and report SQLite errors as test failures.
 * bytes_read_from_files reads this process's rchar counter from /proc.
 */
#include "support/store_fixture.h"

#include <QtTest>

#include <sqlite3.h>

StoreFixture::StoreFixture()
{
    // A temporary folder that could not be made fails the running test at once.
    QVERIFY(dir.isValid());
}

QString StoreFixture::file(const QString &name) const
{
    return dir.filePath(name);
}

std::unique_ptr<NoteRepository> StoreFixture::open(const QString &name)
{
    auto repository = std::make_unique<NoteRepository>(file(name));
    // The function shares the fixture clock's time, so moving fx.clock after open also moves this
    // repository's time.
    repository->set_clock(clock.function());
    return repository;
}

namespace {

// Fails the running test; the helper then returns what it has read so far.
void fail_sql(sqlite3 *db, const QString &sql)
{
    const QByteArray message =
        QByteArray("SQL failed: ") + sqlite3_errmsg(db) + ": " + sql.toUtf8();
    QTest::qFail(message.constData(), __FILE__, __LINE__);
}

QStringList run(sqlite3 *db, const QString &sql)
{
    QStringList values;
    sqlite3_stmt *stmt = nullptr;
    const QByteArray utf8 = sql.toUtf8();
    const char *tail = utf8.constData();
    // sqlite3_prepare_v2 moves tail past each statement it compiles, so the loop runs the
    // statements of sql one after another until the text ends.
    while (tail && *tail) {
        if (sqlite3_prepare_v2(db, tail, -1, &stmt, &tail) != SQLITE_OK) {
            fail_sql(db, sql);
            return values;
        }
        // Only blanks or comments were left: prepare succeeds but yields no statement.
        if (!stmt)
            break;
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
            values.append(
                QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0))));
        // A failed step fails the test, but the loop still finalizes and goes on to the next
        // statement.
        if (rc != SQLITE_DONE)
            fail_sql(db, sql);
        sqlite3_finalize(stmt);
    }
    return values;
}

QStringList run_on_file(const QString &file, const QString &sql)
{
    sqlite3 *db = nullptr;
    // SQLITE_OPEN_CREATE turns a missing file into an empty database instead of an error.
    if (sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        nullptr) != SQLITE_OK) {
        fail_sql(db, sql);
        sqlite3_close(db);
        return {};
    }
    // Waits up to 5000 ms for a lock held by another connection, such as the repository's own,
    // instead of failing at once with SQLITE_BUSY.
    sqlite3_busy_timeout(db, 5000);
    QStringList values = run(db, sql);
    sqlite3_close(db);
    return values;
}

} // namespace

void raw_exec(const QString &file, const QString &sql)
{
    run_on_file(file, sql);
}

QString raw_value(const QString &file, const QString &sql)
{
    return run_on_file(file, sql).value(0);
}

QStringList raw_column(const QString &file, const QString &sql)
{
    return run_on_file(file, sql);
}

QString raw_value(sqlite3 *db, const QString &sql)
{
    return run(db, sql).value(0);
}

qint64 bytes_read_from_files()
{
    QFile io(QStringLiteral("/proc/self/io"));
    // Gives -1 where /proc/self/io cannot be read, and also when no rchar line is found.
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : io.readAll().split('\n'))
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toLongLong();
    return -1;
}
