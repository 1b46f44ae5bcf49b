#include "store/databasefile.h"

#include "common/fileops.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace database_file {

QString with_suffix(const QString &path, const char16_t *suffix)
{
    return path + QString::fromUtf16(suffix);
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

bool same_file(const QString &a, const QString &b)
{
    if (const std::optional<bool> same = fileops::same_file(a, b))
        return *same;
#ifdef Q_OS_WIN
    constexpr Qt::CaseSensitivity sensitivity = Qt::CaseInsensitive;
#else
    constexpr Qt::CaseSensitivity sensitivity = Qt::CaseSensitive;
#endif
    return resolved_path(a).compare(resolved_path(b), sensitivity) == 0;
}

} // namespace database_file
