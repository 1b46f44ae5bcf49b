#include "settings/settingsdialog.h"

#include "settings/switch.h"

SettingsDialog::SettingsDialog(const QString &theme, QWidget *parent) : QDialog(parent)
{
    // Before any page exists: the switches read it when they first paint.
    setProperty(THEME_PROPERTY, theme);
}

void SettingsDialog::set_theme_name(const QString &name)
{
    setProperty(THEME_PROPERTY, name);
    for (SettingsSwitch *control : findChildren<SettingsSwitch *>())
        control->update();
}
