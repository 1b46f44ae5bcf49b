#include "settings/databasepath.h"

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

QString database_file_name(const QString &path)
{
    return QFileInfo(tidy(path)).fileName();
}

QString database_folder(const QString &path)
{
    return QDir::toNativeSeparators(QFileInfo(tidy(path)).path());
}

QString default_database_path()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
        .filePath(QStringLiteral("scrivelark.db"));
}

QString resolved_path(const QString &path)
{
    const QString absolute = QDir::cleanPath(
        QFileInfo(path.isEmpty() ? QStringLiteral(".") : QDir::fromNativeSeparators(path))
            .absoluteFilePath());
    // canonicalFilePath is empty for a path that does not exist: resolve the
    // deepest existing ancestor and append the rest.
    QString existing = absolute;
    QStringList missing;
    while (true) {
        const QFileInfo info(existing);
        const QString canonical = info.canonicalFilePath();
        if (!canonical.isEmpty()) {
            existing = canonical;
            break;
        }
        const QString parent = info.path();
        if (parent == existing)
            break;
        missing.prepend(info.fileName());
        existing = parent;
    }
    QString result = existing;
    for (const QString &name : std::as_const(missing))
        result = QDir(result).filePath(name);
    return result;
}

bool same_file_path(const QString &a, const QString &b)
{
#ifdef Q_OS_WIN
    constexpr Qt::CaseSensitivity sensitivity = Qt::CaseInsensitive;
#else
    constexpr Qt::CaseSensitivity sensitivity = Qt::CaseSensitive;
#endif
    return resolved_path(a).compare(resolved_path(b), sensitivity) == 0;
}

} // namespace settings
