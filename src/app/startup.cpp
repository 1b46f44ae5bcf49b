#include "app/startup.h"

#include "common/errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <utility>
#include <vector>

void ensure_folder(const QString &folder)
{
    if (!QDir().mkpath(folder))
        throw FileSystemError(QStringLiteral("Cannot create the folder %1").arg(folder));
}

QString free_stray_name(const QString &path)
{
    QString candidate = path + QStringLiteral(".stray");
    for (int n = 2; QFileInfo::exists(candidate) || QFileInfo(candidate).isSymLink(); ++n)
        candidate = path + QStringLiteral(".stray-%1").arg(n);
    return candidate;
}

namespace {

// Renames that were done, so that a failure can put them back in reverse order.
class RenameLog {
public:
    void rename(const QString &from, const QString &to)
    {
        QFile file(from);
        if (!file.rename(to))
            fail(QStringLiteral("Cannot rename %1 to %2: %3").arg(from, to, file.errorString()));
        _done.emplace_back(from, to);
    }

    [[noreturn]] void fail(const QString &message)
    {
        for (auto it = _done.rbegin(); it != _done.rend(); ++it)
            QFile::rename(it->second, it->first);
        throw FileSystemError(message);
    }

private:
    std::vector<std::pair<QString, QString>> _done;
};

bool entry_exists(const QString &path)
{
    // A dangling symbolic link is still a name that a rename would replace.
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

} // namespace

bool move_legacy_database(const QString &data_folder)
{
    const QDir dir(data_folder);
    const QString legacy = dir.filePath(QString::fromLatin1(LEGACY_DATABASE_FILE_NAME));
    const QString current = dir.filePath(QString::fromLatin1(DATABASE_FILE_NAME));
    if (!entry_exists(legacy) || entry_exists(current))
        return false;

    RenameLog log;
    for (const char *suffix : DATABASE_FILE_SUFFIXES) {
        const QString stray = current + QString::fromLatin1(suffix);
        if (*suffix != '\0' && entry_exists(stray))
            log.rename(stray, free_stray_name(stray));
    }
    for (const char *suffix : DATABASE_FILE_SUFFIXES) {
        const QString source = legacy + QString::fromLatin1(suffix);
        if (entry_exists(source))
            log.rename(source, current + QString::fromLatin1(suffix));
    }
    return true;
}

QString resolve_database_path(const QString &default_path, const QString &configured_path)
{
    if (configured_path.isEmpty())
        return default_path;
    const QFileInfo info(configured_path);
    if (!info.exists() || info.isDir())
        return default_path;
    return configured_path;
}
