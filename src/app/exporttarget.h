#pragma once

// The file an export writes to, from the name the user chose.

#include <QString>

#include <functional>

struct ExportTarget {
    QString path;
    // ".md" was appended: the file dialog never asked about this name.
    bool suffix_added = false;

    friend bool operator==(const ExportTarget &, const ExportTarget &) = default;
};

// The chosen path as it is when it ends in ".md" in any letter case, else
// with ".md" appended (also after another suffix).
ExportTarget export_target(const QString &chosen_path);

// The folder that the export and backup dialogs open in: the one last used
// while it is still a folder, else the user's documents folder, else home.
// Never the process's working folder.
QString export_start_folder(const QString &last_used, const QString &documents, const QString &home,
                            const std::function<bool(const QString &)> &is_folder);
