#include "common/folders.h"

#include "common/errors.h"

#include <QDir>

#include <filesystem>
#include <system_error>

void make_folders(const QString &folder)
{
    std::error_code error;
    // UTF-16 to the path type: the path's own encoding on every platform.
    std::filesystem::create_directories(std::filesystem::path(folder.toStdU16String()), error);
    if (error)
        throw FileSystemError(QString::fromStdString(error.message()) + QStringLiteral(": ") +
                              native(folder));
}

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}
