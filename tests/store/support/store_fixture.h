#pragma once

// Helpers shared by the store tests: a repository in a temporary folder with a
// clock the test moves by hand, and raw SQL access to check what was stored.

#include "store/database.h"

#include <QDateTime>
#include <QTemporaryDir>
#include <QTimeZone>

#include <memory>

struct sqlite3;

class ManualClock {
public:
    explicit ManualClock(QDateTime start = QDateTime(QDate(2024, 5, 1), QTime(10, 0),
                                                     QTimeZone::utc()))
        : _time(std::make_shared<QDateTime>(std::move(start)))
    {
    }
    NoteRepository::Clock function() const
    {
        auto time = _time;
        return [time] { return *time; };
    }
    void advance_ms(qint64 ms) { *_time = _time->addMSecs(ms); }
    void set(const QDateTime &time) { *_time = time; }
    QDateTime now() const { return *_time; }

private:
    std::shared_ptr<QDateTime> _time;
};

class StoreFixture {
public:
    StoreFixture();
    QString file(const QString &name = QStringLiteral("notes.db")) const;
    // A repository on file(name), using the manual clock.
    std::unique_ptr<NoteRepository> open(const QString &name = QStringLiteral("notes.db"));

    QTemporaryDir dir;
    ManualClock clock;
};

// Runs SQL on its own connection to a file; fails the test on error (so do the
// readers below).
void raw_exec(const QString &file, const QString &sql);
// First column of the first row, as text (empty when no row).
QString raw_value(const QString &file, const QString &sql);
// The first column of each row, as text.
QStringList raw_column(const QString &file, const QString &sql);
// Same, on the repository's own connection.
QString raw_value(sqlite3 *db, const QString &sql);
// Bytes this process has read from files so far (Linux's rchar): SQLite
// reads the pages of a long body past its cache, so a read of it shows here.
qint64 bytes_read_from_files();
