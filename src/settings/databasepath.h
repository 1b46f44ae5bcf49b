#pragma once

// How the Data page shows the database file and tells whether it is the
// default one.

#include <QString>

namespace settings {

// The file name of the database file: the path's last component.
QString database_file_name(const QString &path);

// The folder holding the database file, in the platform's native form.
QString database_folder(const QString &path);

// "scrivelark.db" in the per-user application-data folder.
QString default_database_path();

// The path made absolute with symbolic links resolved. Only the part that
// exists can be resolved; the missing rest is appended as written.
QString resolved_path(const QString &path);

// Whether two paths name the same file once both are resolved, compared as
// the platform compares paths (without letter case on Windows).
bool same_file_path(const QString &a, const QString &b);

} // namespace settings
