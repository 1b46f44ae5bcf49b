/*
 * Works out where an export is written and where its dialog opens: a chosen name gains ".md"
 * unless it already ends in it, and the start folder falls back through the candidates in order.
 */
#include "app/exporttarget.h"

#include "common/text.h"

ExportTarget export_target(const QString &chosen_path)
{
    if (text::lower(chosen_path).endsWith(QLatin1String(".md")))
        return {chosen_path, false};
    // For example, "notes.txt" becomes "notes.txt.md" with suffix_added set, while "A.MD" is kept
    // as it is.
    return {chosen_path + QStringLiteral(".md"), true};
}

QString export_start_folder(const QString &last_used, const QString &documents, const QString &home,
                            const std::function<bool(const QString &)> &is_folder)
{
    for (const QString &folder : {last_used, documents}) {
        if (!folder.isEmpty() && is_folder(folder))
            return folder;
    }
    // Home is returned without the is_folder check.
    return home;
}
