#include "app/exporttarget.h"

#include "common/text.h"

ExportTarget export_target(const QString &chosen_path)
{
    if (text::lower(chosen_path).endsWith(QLatin1String(".md")))
        return {chosen_path, false};
    return {chosen_path + QStringLiteral(".md"), true};
}
