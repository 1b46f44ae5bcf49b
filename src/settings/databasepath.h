#pragma once

// Where the notes database lives by default, and how the Data page shows a
// database path. Start-up, the Data page and the data-folder move all name
// the default file through default_database_path().

#include <QString>

namespace settings {

// The database's file name: in the default folder, and after every move.
inline constexpr char16_t DATABASE_FILE_NAME[] = u"scrivelark.db";

// The per-user application-data folder (Qt's writable AppDataLocation).
QString default_data_folder();

// DATABASE_FILE_NAME in default_data_folder().
QString default_database_path();

// Whether the path names the default database file.
bool is_default_database(const QString &path);

// The file name of the database file: the path's last component.
QString database_file_name(const QString &path);

// The folder holding the database file, in the platform's native form.
QString database_folder(const QString &path);

} // namespace settings
