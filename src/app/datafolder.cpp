#include "app/datafolder.h"

#include "common/errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>

#include <utility>

namespace datafolder {

namespace {

QString with_suffix(const QString &path, const char16_t *suffix)
{
    return path + QString::fromUtf16(suffix);
}

bool exists(const QString &path)
{
    // A dangling symbolic link still occupies the name.
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// Renames without replacing: a name that is taken stays untouched.
void rename_checked(const QString &from, const QString &to)
{
    QFile file(from);
    if (!file.rename(to))
        throw FileSystemError(QStringLiteral("Could not rename %1 to %2: %3")
                                  .arg(QDir::toNativeSeparators(from), QDir::toNativeSeparators(to),
                                       file.errorString()));
}

void remove_with_companions(const QString &path)
{
    for (const char16_t *suffix : SUFFIXES) {
        const QString name = with_suffix(path, suffix);
        if (exists(name))
            QFile::remove(name);
    }
}

// Renames done so far, undone newest first. An undo that fails leaves the
// file under its recovery name, which still holds it safely.
class RenameLog {
public:
    void rename(const QString &from, const QString &to)
    {
        rename_checked(from, to);
        _done.append({from, to});
    }
    void undo() noexcept
    {
        for (auto it = _done.crbegin(); it != _done.crend(); ++it)
            QFile::rename(it->second, it->first);
        _done.clear();
    }

private:
    QList<std::pair<QString, QString>> _done;
};

} // namespace

QString temporary_copy_path(const QString &folder, const QUuid &id)
{
    return QDir(folder).filePath(QStringLiteral(".scrivelark-transfer-") +
                                 QString::fromLatin1(id.toByteArray(QUuid::Id128)).toLower() +
                                 QStringLiteral(".db"));
}

QString recovery_path(const QString &folder, const QDateTime &local_time)
{
    return QDir(folder).filePath(QStringLiteral("scrivelark-before-relocation-") +
                                 local_time.toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss")) +
                                 QStringLiteral(".db"));
}

std::unique_ptr<NoteRepository> place_verified_copy(const QString &destination,
                                                    const CopyStore &copy, const OpenStore &open,
                                                    const QDateTime &local_time, const QUuid &id)
{
    const QString folder = QFileInfo(destination).path();
    const QString temporary = temporary_copy_path(folder, id);
    RenameLog renames;
    bool copy_in_place = false;
    try {
        copy(temporary);

        const QString recovery = recovery_path(folder, local_time);
        QList<const char16_t *> taken;
        for (const char16_t *suffix : SUFFIXES) {
            if (exists(with_suffix(destination, suffix)))
                taken.append(suffix);
        }
        // An earlier recovery copy is never overwritten.
        for (const char16_t *suffix : std::as_const(taken)) {
            if (exists(with_suffix(recovery, suffix)))
                throw FileSystemError(QStringLiteral("A recovery copy already exists: ") +
                                      QDir::toNativeSeparators(with_suffix(recovery, suffix)));
        }
        for (const char16_t *suffix : std::as_const(taken))
            renames.rename(with_suffix(destination, suffix), with_suffix(recovery, suffix));

        // The database first: once it has the destination's name, its
        // companions belong to it.
        for (const char16_t *suffix : SUFFIXES) {
            const QString from = with_suffix(temporary, suffix);
            if (exists(from)) {
                renames.rename(from, with_suffix(destination, suffix));
                copy_in_place = true;
            }
        }
        return open(destination);
    } catch (...) {
        if (copy_in_place) {
            // Every name at the destination is the copy's now: the files that
            // held them were put aside first.
            remove_with_companions(destination);
        }
        remove_with_companions(temporary);
        renames.undo();
        throw;
    }
}

} // namespace datafolder
