#pragma once

// The file an export writes to, from the name the user chose.

#include <QString>

struct ExportTarget {
    QString path;
    // ".md" was appended: the file dialog never asked about this name.
    bool suffix_added = false;

    friend bool operator==(const ExportTarget &, const ExportTarget &) = default;
};

// The chosen path as it is when it ends in ".md" in any letter case, else
// with ".md" appended (also after another suffix).
ExportTarget export_target(const QString &chosen_path);
