#pragma once

// Which file a path names, by identity rather than by its text: the same file
// under two paths (links, bind mounts) compares equal, and a file deleted and
// created again under the same path does not.

#include <QString>

#include <optional>

struct FileIdentity {
    quint64 device = 0;
    quint64 inode = 0;
    friend bool operator==(const FileIdentity &, const FileIdentity &) = default;
};

// The identity of the file that path names now, symbolic links followed; no
// value when nothing is there. Where the system has no inode numbers, every
// existing file reads alike, so only a missing file is told apart.
std::optional<FileIdentity> file_identity(const QString &path);
