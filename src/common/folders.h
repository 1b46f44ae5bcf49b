#pragma once

// Folder creation with the system's one error text.

#include <QString>

// Creates `folder` with any missing parent folders; an existing folder is no
// error. Throws FileSystemError "<system message>: <folder>" when the system
// refuses (a file in the way, no permission).
void make_folders(const QString &folder);
