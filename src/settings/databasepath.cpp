#include "settings/databasepath.h"

#include "store/databasefile.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace settings {

namespace {

// A path without doubled or trailing separators, so that its last component
// is the file and the rest its folder.
QString tidy(const QString &path)
{
    return path.isEmpty() ? path : QDir::cleanPath(QDir::fromNativeSeparators(path));
}

} // namespace

QString default_data_folder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

QString default_database_path()
{
    return QDir(default_data_folder()).filePath(QString::fromUtf16(DATABASE_FILE_NAME));
}

bool is_default_database(const QString &path)
{
    return database_file::same_file(path, default_database_path());
}

QString database_file_name(const QString &path)
{
    return QFileInfo(tidy(path)).fileName();
}

QString database_folder(const QString &path)
{
    return QDir::toNativeSeparators(QFileInfo(tidy(path)).path());
}

} // namespace settings
