/*
 * Works out where a database and its companion files live and whether two paths reach one file.
 * Paths are made absolute and resolved through their deepest existing ancestor. same_file asks
 * fileops for file identity first and compares resolved text only when that gives no answer.
 * check_database_path inspects an existing entry before use, and the naming helpers probe
 * fileops::entry_exists until a name is free.
 */
#include "store/databasefile.h"

#include "common/errors.h"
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
    // An empty path is read as ".", so it resolves to the current folder instead of an empty name.
    const QString absolute = QDir::cleanPath(
        QFileInfo(path.isEmpty() ? QStringLiteral(".") : QDir::fromNativeSeparators(path))
            .absoluteFilePath());
    // canonicalFilePath is empty for a path that does not exist: resolve the
    // deepest existing ancestor and append the rest.
    QString existing = absolute;
    QStringList missing;
    // Walks up until an ancestor canonicalizes, e.g. with /a/link pointing to /b/dir,
    // "/a/link/new/n.db" collects "new" and "n.db", then yields "/b/dir/new/n.db".
    while (true) {
        const QFileInfo info(existing);
        const QString canonical = info.canonicalFilePath();
        if (!canonical.isEmpty()) {
            existing = canonical;
            break;
        }
        const QString parent = info.path();
        // A root is its own parent, so the walk ends there even when nothing resolves.
        if (parent == existing)
            break;
        // Prepending keeps the missing names in root-to-leaf order for the rebuild below.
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
    // An empty optional means identity could not be decided, so the textual comparison decides.
    if (const std::optional<bool> same = fileops::same_file(a, b))
        return *same;
#ifdef Q_OS_WIN
    constexpr Qt::CaseSensitivity sensitivity = Qt::CaseInsensitive;
#else
    constexpr Qt::CaseSensitivity sensitivity = Qt::CaseSensitive;
#endif
    return resolved_path(a).compare(resolved_path(b), sensitivity) == 0;
}

void check_database_path(const QString &path)
{
    const std::optional<fileops::FileStatus> status = fileops::file_status(path);
    // No status means nothing to inspect, so the path is let through.
    if (!status)
        return;
    const QString native = QDir::toNativeSeparators(path);
    if (!status->regular)
        throw DatabaseError(QStringLiteral("%1 is not a regular file").arg(native));
    // Regular files with one link pass; the count is shown in the message.
    if (status->links > 1)
        throw DatabaseError(
            QStringLiteral("%1 has %2 names (hard links); a database file may have only one, "
                           "or the notes written under one name are lost under the other. "
                           "Remove the other names and start again.")
                .arg(native)
                .arg(status->links));
}

QString free_name(const QString &path, const QString &tag)
{
    QString candidate = path + tag;
    // e.g. "notes.db" with ".bak" tries "notes.db.bak", then "notes.db.bak-2", "-3" and so on.
    for (int n = 2; fileops::entry_exists(candidate); ++n)
        candidate = path + tag + QStringLiteral("-%1").arg(n);
    return candidate;
}

QString recovery_copy_path(const QString &database, const QDateTime &time)
{
    const QFileInfo info(database);
    const QString stem = QDir(info.path())
                             .filePath(info.completeBaseName() + QStringLiteral("-recovered-") +
                                       time.toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss")));
    QString candidate = stem + QStringLiteral(".db");
    // The number goes before ".db", giving "<stem>-2.db", so the extension stays last.
    for (int n = 2; fileops::entry_exists(candidate); ++n)
        candidate = stem + QStringLiteral("-%1.db").arg(n);
    return candidate;
}

} // namespace database_file
