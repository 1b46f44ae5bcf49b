/*
 * Wraps the platform's file calls in functions that report failure by throwing FileSystemError
 * with the system's message text. On Unix each goes to the POSIX call directly; elsewhere
 * std::filesystem, QFileInfo and QLockFile stand in. Rename, remove and folder sync first ask the
 * fault hook, so a test can fail any of them with a chosen errno before the disk is touched.
 */
#include "common/fileops.h"

#include "common/errors.h"
#include "common/folders.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fileops {

namespace {

FaultHook &fault_hook()
{
    // Built on first use; an empty hook, the start state, makes injected return 0 so every
    // operation runs.
    static FaultHook hook;
    return hook;
}

int injected(Operation operation, const QString &path)
{
    const FaultHook &hook = fault_hook();
    return hook ? hook(operation, path) : 0;
}

QString system_message(int error)
{
    // Turns an errno value, from the system or from the hook, into the text the FileSystemError
    // messages end with.
    return QString::fromLocal8Bit(std::strerror(error));
}

#ifndef Q_OS_UNIX
std::filesystem::path fs_path(const QString &path)
{
    return std::filesystem::path(path.toStdU16String());
}
#endif

#ifdef Q_OS_UNIX
// rename(2) never copies; the no-replace form refuses a taken name atomically.
int posix_rename_no_replace(const QByteArray &from, const QByteArray &to, const QString &target)
{
#ifdef RENAME_NOREPLACE
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    // A file system without the no-replace form: check, then rename.
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
#endif
    // entry_exists counts a dangling link as taken, matching what the no-replace form refuses.
    if (entry_exists(target))
        return EEXIST;
    return ::rename(from.constData(), to.constData()) == 0 ? 0 : errno;
}
#endif

} // namespace

void set_fault_hook(FaultHook hook)
{
    fault_hook() = std::move(hook);
}

bool entry_exists(const QString &path)
{
    const QFileInfo info(path);
    // QFileInfo::exists follows links, so a link to nothing reads as absent until isSymLink
    // catches it.
    return info.exists() || info.isSymLink();
}

std::optional<FileStatus> file_status(const QString &path)
{
#ifdef Q_OS_UNIX
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    FileStatus status;
    status.identity = FileIdentity{quint64(info.st_dev), quint64(info.st_ino)};
    status.links = quint64(info.st_nlink);
    status.regular = S_ISREG(info.st_mode);
    status.size = qint64(info.st_size);
    // Seconds and nanoseconds joined: 2 s and 500 ns give 2000000500.
    status.modified_ns = qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    return status;
#else
    const QFileInfo info(path);
    if (!info.exists())
        return std::nullopt;
    FileStatus status;
    status.regular = info.isFile();
    status.size = info.size();
    // Millisecond precision only; identity and links keep their default values here.
    status.modified_ns = info.lastModified().toMSecsSinceEpoch() * 1000000;
    return status;
#endif
}

std::optional<FileIdentity> file_identity(const QString &path)
{
    if (const std::optional<FileStatus> status = file_status(path))
        return status->identity;
    return std::nullopt;
}

bool folder_writable(const QString &folder)
{
#ifdef Q_OS_UNIX
    return ::access(QFile::encodeName(folder).constData(), W_OK) == 0;
#else
    return QFileInfo(folder).isWritable();
#endif
}

std::optional<bool> same_file(const QString &a, const QString &b)
{
#ifdef Q_OS_UNIX
    const std::optional<FileIdentity> first = file_identity(a);
    const std::optional<FileIdentity> second = file_identity(b);
    if (!first || !second)
        return std::nullopt;
    // Each path is looked up on its own, so a missing path on either side gives no value rather
    // than false.
    return *first == *second;
#else
    std::error_code error;
    const bool same = std::filesystem::equivalent(fs_path(a), fs_path(b), error);
    if (error)
        return std::nullopt;
    return same;
#endif
}

void rename_no_replace(const QString &from, const QString &to)
{
    int error = injected(Operation::Rename, from);
#ifdef Q_OS_UNIX
    if (!error)
        error = posix_rename_no_replace(QFile::encodeName(from), QFile::encodeName(to), to);
    if (error)
        throw FileSystemError(QStringLiteral("Could not rename %1 to %2: %3")
                                  .arg(native(from), native(to), system_message(error)));
#else
    if (!error && entry_exists(to))
        error = EEXIST;
    if (error)
        throw FileSystemError(QStringLiteral("Could not rename %1 to %2: %3")
                                  .arg(native(from), native(to), system_message(error)));
    std::error_code failure;
    std::filesystem::rename(fs_path(from), fs_path(to), failure);
    if (failure)
        throw FileSystemError(
            QStringLiteral("Could not rename %1 to %2: %3")
                .arg(native(from), native(to), QString::fromStdString(failure.message())));
#endif
}

void remove_file(const QString &path)
{
    int error = injected(Operation::Remove, path);
#ifdef Q_OS_UNIX
    if (!error && ::unlink(QFile::encodeName(path).constData()) != 0)
        error = errno;
    if (error)
        throw FileSystemError(
            QStringLiteral("Could not remove %1: %2").arg(native(path), system_message(error)));
#else
    if (error)
        throw FileSystemError(
            QStringLiteral("Could not remove %1: %2").arg(native(path), system_message(error)));
    std::error_code failure;
    std::filesystem::remove(fs_path(path), failure);
    if (failure)
        throw FileSystemError(QStringLiteral("Could not remove %1: %2")
                                  .arg(native(path), QString::fromStdString(failure.message())));
#endif
}

void sync_folder(const QString &folder)
{
    int error = injected(Operation::SyncFolder, folder);
#ifdef Q_OS_UNIX
    if (!error) {
        // A folder opened read-only gives a descriptor fsync accepts; O_DIRECTORY refuses a path
        // that is not a folder.
        const int fd =
            ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) {
            error = errno;
        } else {
            if (::fsync(fd) != 0)
                error = errno;
            ::close(fd);
        }
    }
#endif
    // Elsewhere renames are made durable by the system itself.
    if (error)
        throw FileSystemError(QStringLiteral("Could not write the folder %1 to disk: %2")
                                  .arg(native(folder), system_message(error)));
}

std::unique_ptr<ExclusiveLock> ExclusiveLock::try_acquire(const QString &path)
{
#ifdef Q_OS_UNIX
    const QByteArray name = QFile::encodeName(path);
    while (true) {
        // Created if missing, readable and writable by the owner only; each pass of the loop opens
        // the name afresh.
        const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0)
            throw FileSystemError(QStringLiteral("Could not create the lock file %1: %2")
                                      .arg(native(path), system_message(errno)));
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            ::close(fd);
            // flock locks belong to the open file, so a second try_acquire in this process also
            // meets EWOULDBLOCK and gets null.
            if (error == EWOULDBLOCK)
                return nullptr;
            throw FileSystemError(
                QStringLiteral("Could not lock %1: %2").arg(native(path), system_message(error)));
        }
        // The holder before us may have removed the file between our open and
        // our lock: a lock on a name that no longer leads to it guards nothing.
        struct stat held {};
        struct stat named {};
        // A mismatch, or a name that is gone, closes this descriptor and starts over with a fresh
        // open.
        if (::fstat(fd, &held) == 0 && ::stat(name.constData(), &named) == 0 &&
            held.st_dev == named.st_dev && held.st_ino == named.st_ino)
            return std::unique_ptr<ExclusiveLock>(new ExclusiveLock(path, fd));
        ::close(fd);
    }
#else
    auto *lock = new QLockFile(path);
    // Only a dead owner makes a lock stale, however long it was held.
    lock->setStaleLockTime(0);
    // tryLock(0) does not wait; LockFailedError means another holder, any other error a file that
    // cannot be made.
    if (!lock->tryLock(0)) {
        const QLockFile::LockError error = lock->error();
        delete lock;
        if (error == QLockFile::LockFailedError)
            return nullptr;
        throw FileSystemError(
            QStringLiteral("Could not create the lock file %1").arg(native(path)));
    }
    return std::unique_ptr<ExclusiveLock>(
        new ExclusiveLock(path, reinterpret_cast<intptr_t>(lock)));
#endif
}

// On Unix the unlink before close pairs with the identity check in try_acquire: a waiter that then
// locks the removed file finds the name no longer leads to it and tries again.
ExclusiveLock::~ExclusiveLock()
{
#ifdef Q_OS_UNIX
    // Removed while still held, so nobody can lock the name we leave.
    ::unlink(QFile::encodeName(_path).constData());
    ::close(static_cast<int>(_handle));
#else
    delete reinterpret_cast<QLockFile *>(_handle);
#endif
}

void RenameLog::rename(const QString &from, const QString &to)
{
    // Logged only after the rename succeeded, so undo never reverses a rename that did not happen.
    rename_no_replace(from, to);
    _done.append({from, to});
}

QList<std::pair<QString, QString>> RenameLog::undo() noexcept
{
    QList<std::pair<QString, QString>> kept;
    // Newest first: a→b then b→c undoes as c→b then b→a, each name free again before it is wanted.
    for (auto it = _done.crbegin(); it != _done.crend(); ++it) {
        try {
            // Also no-replace: if the old name was taken meanwhile, the pair is kept and the file
            // stays under its new name.
            rename_no_replace(it->second, it->first);
        } catch (...) {
            kept.append(*it);
        }
    }
    // Cleared whatever the outcome: pairs that could not be put back are returned, not retried by
    // a later undo.
    _done.clear();
    return kept;
}

QString RenameLog::undo_and_report() noexcept
{
    QString report;
    // Each line begins with a line break so the report appends straight after the failure's own
    // message.
    for (const auto &[old_name, new_name] : undo())
        report += QStringLiteral("\n%1 is now named %2.").arg(native(old_name), native(new_name));
    return report;
}

} // namespace fileops
