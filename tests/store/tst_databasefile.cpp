/*
 * Checks database_file::same_file and database_file::resolved_path against a temporary folder that
 * holds a real file, a folder link, a file link and a hard link. In each same_file row, the first
 * path is made absolute under the temporary root. The second is left relative and resolved against
 * a working folder switched to that root, so the two forms of a path are compared. resolved_path
 * is checked on a file that does not exist yet.
 */
#include "store/databasefile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

class TestDatabaseFile : public QObject {
    Q_OBJECT
private slots:
    void same_file_data();
    void same_file();
    void resolved_path_of_missing_file();
};

void TestDatabaseFile::same_file_data()
{
    // Paths relative to a temporary folder holding: data/scrivelark.db (a
    // file), link -> data (a folder link), file-link -> data/scrivelark.db,
    // hard-link (a second name of data/scrivelark.db).
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("same");

    QTest::newRow("identical") << "data/scrivelark.db"
                               << "data/scrivelark.db" << true;
    QTest::newRow("dot segments") << "data/../data/./scrivelark.db"
                                  << "data/scrivelark.db" << true;
    QTest::newRow("through a folder link") << "link/scrivelark.db"
                                           << "data/scrivelark.db" << true;
    QTest::newRow("a link to the file") << "file-link"
                                        << "data/scrivelark.db" << true;
    // Only the folder link exists on disk, so the missing rest must still be compared after the
    // existing part is resolved.
    QTest::newRow("missing file through a link") << "link/missing/x.db"
                                                 << "data/missing/x.db" << true;
    QTest::newRow("other file") << "data/other.db"
                                << "data/scrivelark.db" << false;
    QTest::newRow("two missing files differ") << "nowhere/a.db"
                                              << "nowhere/b.db" << false;
    // File identity: another name for the same file is the same file.
    QTest::newRow("a hard link") << "hard-link"
                                 << "data/scrivelark.db" << true;
    // These names differ only in the case of one letter, and must count as different files.
    QTest::newRow("letter case counts") << "data/Scrivelark.db"
                                        << "data/scrivelark.db" << false;
}

void TestDatabaseFile::same_file()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(bool, same);

    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QDir dir(root.path());
    QVERIFY(dir.mkpath("data"));
    QFile file(dir.filePath("data/scrivelark.db"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    QVERIFY(QFile::link(dir.filePath("data"), dir.filePath("link")));
    QVERIFY(QFile::link(dir.filePath("data/scrivelark.db"), dir.filePath("file-link")));
    QVERIFY(::link(QFile::encodeName(dir.filePath("data/scrivelark.db")).constData(),
                   QFile::encodeName(dir.filePath("hard-link")).constData()) == 0);

    // One side absolute, the other relative to the working folder.
    const QString previous = QDir::currentPath();
    // b is relative, so it points into the root only while the working folder is switched. The
    // folder is restored before the comparison, so a failing QCOMPARE does not leave it changed.
    QVERIFY(QDir::setCurrent(root.path()));
    const bool result = database_file::same_file(dir.filePath(a), b);
    QVERIFY(QDir::setCurrent(previous));
    QCOMPARE(result, same);
}

void TestDatabaseFile::resolved_path_of_missing_file()
{
    QTemporaryDir root;
    // The expected value is built on the canonical root, since resolved_path resolves links in the
    // part that exists. "a/../b" collapses to "b" even though neither folder exists.
    const QString canonical = QFileInfo(root.path()).canonicalFilePath();
    QCOMPARE(database_file::resolved_path(root.filePath("a/../b/c.db")),
             QDir(canonical).filePath("b/c.db"));
}

QTEST_APPLESS_MAIN(TestDatabaseFile)
#include "tst_databasefile.moc"
