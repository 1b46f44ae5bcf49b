#include "app/datafolder.h"
#include "common/errors.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class TestDataFolder : public QObject {
    Q_OBJECT
private slots:
    void names();
    void places_copy_data();
    void places_copy();
    void failure_rolls_back_data();
    void failure_rolls_back();
    void earlier_recovery_copy_is_kept();
};

namespace {

const QDateTime STAMP(QDate(2026, 3, 4), QTime(5, 6, 7));
const QUuid ID = QUuid::fromString(QStringLiteral("{0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d}"));

void write_file(const QString &path, const QByteArray &content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

QByteArray read_file(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

} // namespace

void TestDataFolder::names()
{
    QCOMPARE(datafolder::temporary_copy_path("/data", ID),
             QString("/data/.scrivelark-transfer-0a1b2c3d4e5f4a6b8c7d9e0f1a2b3c4d.db"));
    QCOMPARE(datafolder::recovery_path("/data", STAMP),
             QString("/data/scrivelark-before-relocation-2026-03-04_05-06-07.db"));
}

void TestDataFolder::places_copy_data()
{
    // Files lying at the destination before the move.
    QTest::addColumn<QStringList>("present");
    QTest::newRow("empty folder") << QStringList{};
    QTest::newRow("database only") << QStringList{""};
    QTest::newRow("database and log") << QStringList{"", "-wal"};
    QTest::newRow("database and both companions") << QStringList{"", "-wal", "-shm"};
    // A log without its database would be replayed into the new file.
    QTest::newRow("stray log") << QStringList{"-wal"};
    QTest::newRow("stray companions") << QStringList{"-wal", "-shm"};
}

void TestDataFolder::places_copy()
{
    QFETCH(QStringList, present);
    QTemporaryDir source_folder;
    QTemporaryDir target_folder;
    NoteRepository source(source_folder.filePath("notes.db"));
    const Note note = source.create("Kept across the move");
    source.update(note.id(), note.title(), "a, b", "body text");

    const QString destination = target_folder.filePath("scrivelark.db");
    for (const QString &suffix : present)
        write_file(destination + suffix, "earlier " + suffix.toUtf8());

    auto opened = datafolder::place_verified_copy(
        destination, [&](const QString &temporary) { source.backup_to(temporary); },
        [](const QString &path) { return std::make_unique<NoteRepository>(path); }, STAMP, ID);

    QVERIFY(opened);
    QCOMPARE(opened->path(), destination);
    QCOMPARE(opened->get(note.id()).body(), QString("body text"));
    opened->close();

    const QString recovery = datafolder::recovery_path(target_folder.path(), STAMP);
    QStringList expected{"scrivelark.db"};
    for (const QString &suffix : present) {
        QCOMPARE(read_file(recovery + suffix), "earlier " + suffix.toUtf8());
        expected << QFileInfo(recovery).fileName() + suffix;
    }
    expected.sort();
    QCOMPARE(entries(target_folder.path()), expected);
}

void TestDataFolder::failure_rolls_back_data()
{
    QTest::addColumn<QString>("failing");
    QTest::newRow("copy fails its check") << "copy";
    QTest::newRow("new store cannot be opened") << "open";
}

void TestDataFolder::failure_rolls_back()
{
    QFETCH(QString, failing);
    QTemporaryDir source_folder;
    QTemporaryDir target_folder;
    NoteRepository source(source_folder.filePath("notes.db"));
    source.create("Note");

    const QString destination = target_folder.filePath("scrivelark.db");
    write_file(destination, "earlier database");
    write_file(destination + "-wal", "earlier log");

    const auto copy = [&](const QString &temporary) {
        source.backup_to(temporary);
        if (failing == "copy")
            throw DatabaseError("Backup integrity check failed: page 3 is never used");
    };
    const auto open = [&](const QString &) -> std::unique_ptr<NoteRepository> {
        throw DatabaseError("file is not a database");
    };
    try {
        datafolder::place_verified_copy(destination, copy, open, STAMP, ID);
        QFAIL("the move should have failed");
    } catch (const DatabaseError &error) {
        QVERIFY(error.message().startsWith(failing == "copy" ? "Backup integrity" : "file is not"));
    }

    // The folder is as it was: no copy, no temporary file, no recovery name.
    QCOMPARE(entries(target_folder.path()), QStringList({"scrivelark.db", "scrivelark.db-wal"}));
    QCOMPARE(read_file(destination), QByteArray("earlier database"));
    QCOMPARE(read_file(destination + "-wal"), QByteArray("earlier log"));
    QVERIFY(source.get(1).title() == "Note");
}

void TestDataFolder::earlier_recovery_copy_is_kept()
{
    QTemporaryDir source_folder;
    QTemporaryDir target_folder;
    NoteRepository source(source_folder.filePath("notes.db"));
    const QString destination = target_folder.filePath("scrivelark.db");
    const QString recovery = datafolder::recovery_path(target_folder.path(), STAMP);
    write_file(destination, "earlier database");
    write_file(recovery, "older recovery copy");

    QVERIFY_THROWS_EXCEPTION(
        FileSystemError,
        datafolder::place_verified_copy(
            destination, [&](const QString &temporary) { source.backup_to(temporary); },
            [](const QString &path) { return std::make_unique<NoteRepository>(path); }, STAMP, ID));
    QCOMPARE(read_file(destination), QByteArray("earlier database"));
    QCOMPARE(read_file(recovery), QByteArray("older recovery copy"));
    QCOMPARE(entries(target_folder.path()).size(), 2);
}

QTEST_APPLESS_MAIN(TestDataFolder)
#include "tst_datafolder.moc"
