#pragma once

// Folder creation with the system's one error text, and paths as messages
// show them.

#include <QString>

// Creates `folder` with any missing parent folders; an existing folder is no
// error. Throws FileSystemError "<system message>: <native folder>" when the
// system refuses (a file in the way, no permission).
void make_folders(const QString &folder);

// A path with the system's own separators, as messages show it.
QString native(const QString &path);
