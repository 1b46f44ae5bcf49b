#pragma once

// Kill-at-any-moment rounds against the note store, shared by the crash test
// and its benchmark: a child process (store_crash_writer) updates notes and
// reports each committed update; it is killed with SIGKILL after a random
// delay; then the database must open, pass the integrity check and hold every
// update reported, whole.

#include "store/database.h"
#include "support/integrity.h"

#include <QFile>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QThread>

#include <sqlite3.h>

#include <random>

namespace crash_rounds {

struct Update {
    QString title;
    QString tags;
    QString body;
};

// The content the writer stores for one counter value: its first line names
// the counter; bodies run from a line to some tens of kilobytes, so commits
// touch from one page to many.
inline Update update_for(qint64 counter)
{
    const quint64 mix = quint64(counter) * 2654435761u;
    QString body = QStringLiteral("update %1\n").arg(counter);
    const int lines = int(mix % 400);
    for (int line = 0; line < lines; ++line)
        body +=
            QStringLiteral("line %1 of update %2, some words to index\n").arg(line).arg(counter);
    return {QStringLiteral("Crash note %1").arg(counter % 3), QStringLiteral("t%1").arg(mix % 5),
            body};
}

// The counter a stored body was written for; -1 for a body the writer never wrote.
inline qint64 counter_of(const QString &body)
{
    if (!body.startsWith(QLatin1String("update ")))
        return -1;
    bool ok = false;
    const qint64 counter = body.mid(7, body.indexOf(u'\n') - 7).toLongLong(&ok);
    return ok ? counter : -1;
}

using test_support::integrity_check;

struct Result {
    int kills = 0;
    // Rounds where the writer was killed before it reported any update.
    int kills_before_first_report = 0;
    qint64 reported = 0;
    // Updates found stored that were committed but not yet reported when killed.
    int unreported_found = 0;
    QStringList failures;
};

// Runs `rounds` kill rounds on a new database `file`; each kill comes between
// 0 and max_delay_ms after the writer starts (even rounds) or after its first
// report (odd rounds). Stops at the first failure.
inline Result run(const QString &writer, const QString &file, int rounds, quint64 seed,
                  int max_delay_ms, int notes = 6)
{
    Result result;
    QStringList ids;
    QMap<qint64, qint64> newest; // note id -> newest counter reported committed
    {
        NoteRepository repository(file);
        for (int i = 0; i < notes; ++i) {
            const qint64 id = repository.create(QStringLiteral("Crash note")).id();
            ids << QString::number(id);
            newest[id] = -1;
        }
    }
    std::mt19937_64 random(seed);
    std::uniform_int_distribution<int> delay(0, max_delay_ms);
    for (int round = 0; round < rounds && result.failures.isEmpty(); ++round) {
        QProcess child;
        child.start(writer, QStringList{file, QString::number(qint64(round) * 1000000)} + ids);
        if (!child.waitForStarted(10000)) {
            result.failures << QStringLiteral("the writer did not start: ") + child.errorString();
            break;
        }
        // Every other round counts the delay from the first report, so that
        // kills land among the writes however slowly the writer starts (under
        // the sanitizers, on a loaded machine); the others from its start.
        if (round % 2 == 1)
            child.waitForReadyRead(10000);
        QThread::msleep(unsigned(delay(random)));
        child.kill();
        child.waitForFinished(10000);
        if (child.exitStatus() != QProcess::CrashExit) {
            result.failures << QStringLiteral("round %1: the writer stopped by itself: %2")
                                   .arg(round)
                                   .arg(QString::fromLocal8Bit(child.readAllStandardError()));
            break;
        }
        ++result.kills;

        // Complete lines only: one cut short was never reported.
        const QByteArray output = child.readAllStandardOutput();
        const QList<QByteArray> lines = output.left(output.lastIndexOf('\n') + 1).split('\n');
        int reported = 0;
        for (const QByteArray &line : lines) {
            const QList<QByteArray> fields = line.split(' ');
            if (fields.size() != 2)
                continue;
            newest[fields[0].toLongLong()] = fields[1].toLongLong();
            ++reported;
        }
        result.reported += reported;
        if (reported == 0)
            ++result.kills_before_first_report;

        try {
            NoteRepository repository(file);
            for (const qint64 id : newest.keys()) {
                const qint64 reported_newest = newest.value(id);
                const Note note = repository.get(id);
                const qint64 stored = counter_of(note.body());
                if (reported_newest < 0 && stored < 0)
                    continue;
                const Update expected = update_for(stored);
                if (stored < reported_newest) {
                    result.failures << QStringLiteral("round %1: note %2 holds update %3, but "
                                                      "update %4 was reported committed")
                                           .arg(round)
                                           .arg(id)
                                           .arg(stored)
                                           .arg(reported_newest);
                } else if (note.body() != expected.body || note.title() != expected.title ||
                           note.tags() != expected.tags) {
                    result.failures << QStringLiteral("round %1: note %2 does not hold update "
                                                      "%3 whole")
                                           .arg(round)
                                           .arg(id)
                                           .arg(stored);
                } else if (stored > reported_newest) {
                    // Committed, killed before the report: the store may hold it.
                    ++result.unreported_found;
                    newest[id] = stored;
                }
            }
        } catch (const std::exception &error) {
            result.failures << QStringLiteral("round %1: the database does not open: %2")
                                   .arg(round)
                                   .arg(QString::fromUtf8(error.what()));
        }
        const QString integrity = integrity_check(file);
        if (integrity != QLatin1String("ok"))
            result.failures
                << QStringLiteral("round %1: integrity check: %2").arg(round).arg(integrity);
    }
    return result;
}

} // namespace crash_rounds
