// The Editor and Appearance pages: editor width, font, size, spell-checking
// language and auto-pairing; the theme.

#include "editing/spellcheck.h"
#include "presentation/i18n.h"
#include "presentation/theme.h"
#include "settings/combobox.h"
#include "settings/fonts.h"
#include "settings/fontsize.h"
#include "settings/formrows.h"
#include "settings/pagecontrols.h"
#include "settings/settingsdialog.h"
#include "settings/switch.h"

#include <QFormLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

QWidget *SettingsDialog::_appearance_page(const QString &theme)
{
    auto [page, layout] =
        _page_heading(i18n::tr(QStringLiteral("settings.appearance")),
                      i18n::tr(QStringLiteral("settings.appearance.description")));
    QFormLayout *form = settings::_settings_form();

    // No item data is added, so _take editing code never reads it; preferences() reads the name as
    // the current text.
    theme_combo = settings::_settings_control(new SettingsComboBox);
    theme_combo->addItems(theme::theme_names());
    // A name that is not offered leaves the first theme selected.
    theme_combo->setCurrentText(theme);
    form->addRow(settings::_settings_label(i18n::tr(QStringLiteral("appearance.theme"))),
                 theme_combo);

    layout->addLayout(form);
    layout->addStretch();
    return page;
}

QWidget *SettingsDialog::_editor_page(const settings::Preferences &preferences)
{
    auto [page, layout] = _page_heading(i18n::tr(QStringLiteral("settings.editor")),
                                        i18n::tr(QStringLiteral("settings.editor.description")));
    QFormLayout *form = settings::_settings_form();

    editor_width_combo = settings::_settings_control(new SettingsComboBox);
    // The text shown is the translation of a key such as appearance.width.comfy, while the item
    // data is the bare mode, for example comfy, which is what gets stored.
    for (const char *mode : {"cozy", "comfy", "full"}) {
        editor_width_combo->addItem(i18n::tr(QStringLiteral("appearance.width.") + mode),
                                    QString::fromLatin1(mode));
    }
    // Selection is by the stored mode key, not by the translated text.
    settings::select_item_data(editor_width_combo, preferences.editor_width_mode);
    form->addRow(settings::_settings_label(i18n::tr(QStringLiteral("appearance.width"))),
                 editor_width_combo);

    editor_font_combo = settings::_settings_control(new SettingsComboBox);
    editor_font_combo->addItems(settings::available_monospace_fonts());
    const int font_index = editor_font_combo->findText(preferences.editor_font_family);
    // findText gives -1 when the stored family is not offered; the first font is then selected,
    // which matches the default for the editor font.
    editor_font_combo->setCurrentIndex(font_index >= 0 ? font_index : 0);
    form->addRow(settings::_settings_label(i18n::tr(QStringLiteral("appearance.font"))),
                 editor_font_combo);

    editor_font_size = settings::_settings_control(new QSpinBox);
    editor_font_size->setRange(settings::FONT_SIZE_MIN, settings::FONT_SIZE_MAX);
    editor_font_size->setSuffix(QStringLiteral(" pt"));
    // The spin box holds its value within the font-size range set above, and that value is what
    // _take_editor_values reads back.
    editor_font_size->setValue(settings::font_size_value(preferences.editor_font_size));
    form->addRow(settings::_settings_label(i18n::tr(QStringLiteral("appearance.font_size"))),
                 editor_font_size);

    spellcheck_language_combo = settings::_settings_control(new SettingsComboBox);
    // No item data: choosing it reads back as no language.
    spellcheck_language_combo->addItem(i18n::tr(QStringLiteral("spellcheck.disabled")));
    for (const auto &[code, name] : available_languages())
        spellcheck_language_combo->addItem(name, code);
    settings::select_item_data(
        spellcheck_language_combo,
        preferences.spellcheck_language ? QVariant(*preferences.spellcheck_language) : QVariant());
    form->addRow(settings::_settings_label(i18n::tr(QStringLiteral("editor.spellcheck.language"))),
                 spellcheck_language_combo);

    const QString auto_pair_text = i18n::tr(QStringLiteral("editor.auto_pair"));
    auto_pair_switch = settings::_settings_switch(preferences.auto_pair_enabled, auto_pair_text);
    QLabel *auto_pair_label = settings::_settings_label(auto_pair_text);
    // Making the switch the label's buddy moves focus to the switch when the label's mnemonic is
    // used.
    auto_pair_label->setBuddy(auto_pair_switch);
    form->addRow(auto_pair_label, auto_pair_switch);

    layout->addLayout(form);
    layout->addStretch();
    return page;
}

void SettingsDialog::_take_editor_values(settings::Preferences &values) const
{
    // The item data is read rather than the text, so the stored mode does not depend on the
    // interface language.
    values.editor_width_mode = editor_width_combo->currentData().toString();
    // The items are the font family names themselves, so the text is stored as it is.
    values.editor_font_family = editor_font_combo->currentText();
    values.editor_font_size = editor_font_size->value();
    values.auto_pair_enabled = auto_pair_switch->isChecked();
    // The "disabled" entry has no code; no entry has an empty one.
    const QString language = spellcheck_language_combo->currentData().toString();
    // An empty code can only come from the disabled entry, so it turns into no language, which
    // means spell checking is off.
    values.spellcheck_language =
        language.isEmpty() ? std::nullopt : std::optional<QString>(language);
}
