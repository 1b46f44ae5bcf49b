/*
 * Tests make_folders: it creates every missing parent, including names with spaces and non-ASCII
 * letters, and accepts a folder that already exists. When a plain file is in the way, it throws a
 * FileSystemError whose message gives a reason, then ": " and the native path.
 */
#include "common/errors.h"
#include "common/folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

class TestFolders : public QObject {
    Q_OBJECT
private slots:
    void creates_missing_parents();
    void refusal_names_the_folder();
};

void TestFolders::creates_missing_parents()
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QString::fromUtf8("a b/ünï/çode"));
    make_folders(folder);
    QVERIFY(QFileInfo(folder).isDir());
    make_folders(folder); // an existing folder is no error
    QVERIFY(QFileInfo(folder).isDir());
}

void TestFolders::refusal_names_the_folder()
{
    QTemporaryDir dir;
    QFile blocker(dir.filePath("blocker"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // Both fail: one path names an existing file, the other needs that file as a parent.
    for (const QString &folder : {dir.filePath("blocker"), dir.filePath("blocker/sub")}) {
        try {
            make_folders(folder);
            QFAIL("no error");
        } catch (const FileSystemError &error) {
            const QString suffix = QStringLiteral(": ") + QDir::toNativeSeparators(folder);
            QVERIFY2(error.message().endsWith(suffix), qPrintable(error.message()));
            // Some reason text must come before the path.
            QVERIFY2(error.message().size() > suffix.size(), qPrintable(error.message()));
        }
    }
    // The failing calls leave the blocking file in place.
    QVERIFY(QFileInfo(dir.filePath("blocker")).isFile());
}

QTEST_APPLESS_MAIN(TestFolders)
#include "tst_folders.moc"
