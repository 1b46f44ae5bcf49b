#pragma once

// For tests named tst_*_unprivileged: they run through tests/support/run-unprivileged,
// which drops root to an ordinary user so that file permissions bite. Run as root
// anyway (straight from the build folder), their permission checks skip, loudly.

#include <QFile>
#include <QFileInfo>
#include <QtTest>

#include <unistd.h>

namespace test_support {

// Says at the start of a test run which user the permission checks run as.
inline void announce_user()
{
    qInfo("permission tests run as uid %lu%s", static_cast<unsigned long>(geteuid()),
          geteuid() == 0 ? " (root: permission checks are skipped)" : "");
}

inline bool running_as_root()
{
    return geteuid() == 0;
}

// Makes a folder (r-x) or a file (r--) read-only while it lives, then gives it
// `restore`, so that temporary folders can be removed.
class ReadOnly {
public:
    explicit ReadOnly(QString path, QFileDevice::Permissions restore = QFileDevice::ReadOwner |
                                                                       QFileDevice::WriteOwner |
                                                                       QFileDevice::ExeOwner)
        : _path(std::move(path)), _restore(restore)
    {
        QFile::setPermissions(_path, QFileInfo(_path).isDir()
                                         ? QFileDevice::ReadOwner | QFileDevice::ExeOwner
                                         : QFileDevice::ReadOwner | QFileDevice::ReadGroup |
                                               QFileDevice::ReadOther);
    }
    ~ReadOnly() { QFile::setPermissions(_path, _restore); }
    ReadOnly(const ReadOnly &) = delete;
    ReadOnly &operator=(const ReadOnly &) = delete;

private:
    QString _path;
    QFileDevice::Permissions _restore;
};

} // namespace test_support

// Skips a check that needs file permissions to bite; root bypasses them.
#define SKIP_IF_ROOT()                                                                             \
    do {                                                                                           \
        if (test_support::running_as_root())                                                       \
            QSKIP("runs as root, which ignores file permissions: run it through "                  \
                  "tests/support/run-unprivileged (ctest does)");                                  \
    } while (false)
