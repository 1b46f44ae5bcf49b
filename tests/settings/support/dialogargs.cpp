#include "support/dialogargs.h"

#include "settings/databasepath.h"
#include "settings/fonts.h"
#include "settings/tables.h"

namespace testing {

settings::ShortcutMap default_shortcut_map()
{
    settings::ShortcutMap map;
    for (const auto &[id, sequence] : settings::DEFAULT_SHORTCUTS)
        map.insert(QString(id), QString(sequence));
    return map;
}

DialogArgs::DialogArgs()
    : shortcuts(default_shortcut_map()),
      appearance{{QStringLiteral("width"), QStringLiteral("cozy")},
                 {QStringLiteral("font"), settings::available_monospace_fonts().value(0)},
                 {QStringLiteral("font_size"), 11}},
      editor{{QStringLiteral("auto_pair"), true},
             {QStringLiteral("spellcheck_language"), QVariant()}},
      notes{{QStringLiteral("startup_mode"), QStringLiteral("last")},
            {QStringLiteral("sort_by"), QStringLiteral("modified")},
            {QStringLiteral("search_archived"), false},
            {QStringLiteral("confirm_delete"), true}},
      database_path(settings::default_database_path())
{
}

std::unique_ptr<SettingsDialog> DialogArgs::make(QWidget *parent) const
{
    return std::make_unique<SettingsDialog>(theme, shortcuts, appearance, editor, notes, language,
                                            database_path, parent);
}

} // namespace testing
