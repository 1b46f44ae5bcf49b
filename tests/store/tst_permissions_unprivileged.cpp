// The store where the operating system refuses access: run as an ordinary user
// (see tests/support/run-unprivileged), since root ignores file permissions.

#include "common/errors.h"
#include "store/database.h"
#include "support/unprivileged.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class TestPermissionsUnprivileged : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { test_support::announce_user(); }

    void new_database_in_read_only_folder_fails()
    {
        SKIP_IF_ROOT();
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString folder = dir.filePath(QStringLiteral("locked"));
        QVERIFY(QDir().mkdir(folder));
        QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        const QString path = folder + QStringLiteral("/notes.db");
        QVERIFY_THROWS_EXCEPTION(DatabaseError, NoteRepository{path});
        QVERIFY(!QFile::exists(path));
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                          QFileDevice::ExeOwner);
    }
};

QTEST_GUILESS_MAIN(TestPermissionsUnprivileged)
#include "tst_permissions_unprivileged.moc"
