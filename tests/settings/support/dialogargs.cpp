/*
 * Builds the default arguments for settings-dialog tests: the default database path, the first
 * available monospace font as editor font, and a shortcut map copied from DEFAULT_SHORTCUTS; make
 * passes them to a new SettingsDialog.
 */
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

DialogArgs::DialogArgs() : database_path(settings::default_database_path())
{
    preferences.editor_font_family = settings::available_monospace_fonts().value(0);
}

std::unique_ptr<SettingsDialog> DialogArgs::make(QWidget *parent) const
{
    return std::make_unique<SettingsDialog>(preferences, database_path, parent);
}

} // namespace testing
