#pragma once

// The file-system calls whose exact meaning matters for the notes database:
// renames that never fall back to copying, a folder's entries flushed to disk,
// file identity, an exclusive lock that dies with its process, and a log of
// renames that can be undone. The platform's own calls live here alone; a
// system without them gets a portable fallback. Failures throw
// FileSystemError with the system's message.

#include <QList>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace fileops {

// Whether a name is taken; a dangling symbolic link takes it too.
bool entry_exists(const QString &path);

// Which file a path names, by identity rather than by its text: the same file
// under two paths (links, bind mounts) compares equal, and a file deleted and
// created again under the same path does not.
struct FileIdentity {
    quint64 device = 0;
    quint64 inode = 0;
    friend bool operator==(const FileIdentity &, const FileIdentity &) = default;
};

// The identity of the file that path names now, symbolic links followed; no
// value when nothing is there. Where the system has no inode numbers, every
// existing file reads alike, so only a missing file is told apart.
std::optional<FileIdentity> file_identity(const QString &path);

// What stat tells of a file, symbolic links followed.
struct FileStatus {
    FileIdentity identity;
    // Names the file has (hard links).
    quint64 links = 1;
    bool regular = true;
    qint64 size = 0;
    // Last change of the content, in nanoseconds since the epoch.
    qint64 modified_ns = 0;
};

// The status of the file path names now; no value when nothing is there.
std::optional<FileStatus> file_status(const QString &path);

// Whether this process may create files in the folder (a read-only mount or
// a folder without write permission refuse).
bool folder_writable(const QString &folder);

// Whether both paths name the same file (device and inode, links followed);
// no value when either names nothing.
std::optional<bool> same_file(const QString &a, const QString &b);

// Renames within one file system; never copies, never replaces: a taken
// target name is a failure.
void rename_no_replace(const QString &from, const QString &to);

// Removes one file (or link).
void remove_file(const QString &path);

// Flushes the folder's entries to disk, so that renames in it survive a crash.
void sync_folder(const QString &folder);

// An exclusive lock on a lock file, held by this object; the system releases
// it when the process ends, so a crash never leaves a lock behind.
class ExclusiveLock {
public:
    // Null when another process (or another lock in this one) holds it;
    // throws FileSystemError when the lock file cannot be opened.
    static std::unique_ptr<ExclusiveLock> try_acquire(const QString &path);
    // Removes the lock file, then releases the lock.
    ~ExclusiveLock();
    ExclusiveLock(const ExclusiveLock &) = delete;
    ExclusiveLock &operator=(const ExclusiveLock &) = delete;

    QString path() const { return _path; }

private:
    ExclusiveLock(const QString &path, intptr_t handle) : _path(path), _handle(handle) {}
    QString _path;
    intptr_t _handle;
};

// Renames done so far, so that a failure can put them back newest first.
class RenameLog {
public:
    void rename(const QString &from, const QString &to);
    // Puts back every rename that can be; returns the renames that could not
    // be put back (the file stays under its new name), newest first.
    QList<std::pair<QString, QString>> undo() noexcept;
    // undo(), then a line for each file left under its new name ("" when all
    // were put back), to add to the message of the failure that caused it.
    QString undo_and_report() noexcept;
    bool empty() const { return _done.isEmpty(); }

private:
    QList<std::pair<QString, QString>> _done;
};

// Test seam: a failure to inject before an operation touches the disk.
enum class Operation { Rename, Remove, SyncFolder };
// Returns an errno value to fail with, or 0 to let the operation run. For a
// rename the path is the source.
using FaultHook = std::function<int(Operation operation, const QString &path)>;
// Installs a hook (an empty one removes it).
void set_fault_hook(FaultHook hook);

} // namespace fileops
