/*
 * Reads the device and inode numbers through stat on Unix; elsewhere only existence is checked,
 * and every existing file gets the zero identity.
 */
#include "store/fileidentity.h"

#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

std::optional<FileIdentity> file_identity(const QString &path)
{
#ifdef Q_OS_UNIX
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    return FileIdentity{quint64(info.st_dev), quint64(info.st_ino)};
#else
    if (!QFileInfo::exists(path))
        return std::nullopt;
    return FileIdentity{};
#endif
}
