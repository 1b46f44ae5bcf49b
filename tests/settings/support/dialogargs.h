#pragma once

// The arguments of a settings dialog, filled with the values a fresh
// installation would pass; tests change what they need.

#include "settings/settingsdialog.h"

#include <QString>

#include <memory>

namespace testing {

struct DialogArgs {
    DialogArgs(); // needs the application object (font list, data folder)

    settings::Preferences preferences;
    QString database_path;

    std::unique_ptr<SettingsDialog> make(QWidget *parent = nullptr) const;
};

// DEFAULT_SHORTCUTS as a shortcuts map.
settings::ShortcutMap default_shortcut_map();

} // namespace testing
