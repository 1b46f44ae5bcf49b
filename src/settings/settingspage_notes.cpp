// The Notes and Language pages: start-up note, sort order, archive search,
// delete confirmation; the interface language.

#include "presentation/i18n.h"
#include "settings/combobox.h"
#include "settings/formrows.h"
#include "settings/pagecontrols.h"
#include "settings/settingsdialog.h"
#include "settings/switch.h"

#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// A switch row whose label is the switch's buddy.
void add_switch_row(QFormLayout *form, SettingsSwitch *control, const QString &text)
{
    // Making the switch the label's buddy ties the label's mnemonic, if its text has one, to the
    // switch. Callers pass the same text they gave the switch as its accessible name and tool tip.
    QLabel *label = settings::_settings_label(text);
    label->setBuddy(control);
    form->addRow(label, control);
}

} // namespace

QWidget *SettingsDialog::_notes_page(const settings::Preferences &preferences)
{
    // _page_heading returns the page and its outer layout. The form goes into that layout, with a
    // stretch below it so the rows stay at the top.
    auto [page, layout] = _page_heading(i18n::tr(QStringLiteral("settings.notes")),
                                        i18n::tr(QStringLiteral("settings.notes.description")));
    QFormLayout *form = settings::_settings_form(14);

    // "new" is a start-up mode the window knows but this page does not offer.
    note_startup_combo = settings::_settings_control(new SettingsComboBox);
    // Each item's data is the preference value ("last", "latest") and its text is translated.
    // _take_notes_values stores the data, so the saved value does not depend on the interface
    // language.
    note_startup_combo->addItem(i18n::tr(QStringLiteral("notes.startup.last")),
                                QStringLiteral("last"));
    note_startup_combo->addItem(i18n::tr(QStringLiteral("notes.startup.latest")),
                                QStringLiteral("latest"));
    // Selects the item whose data equals the stored start-up mode.
    settings::select_item_data(note_startup_combo, preferences.startup_mode);
    form->addRow(settings::_settings_label(i18n::tr(QStringLiteral("notes.startup"))),
                 note_startup_combo);

    note_sort_combo = settings::_settings_control(new SettingsComboBox);
    note_sort_combo->addItem(i18n::tr(QStringLiteral("notes.sort.modified")),
                             QStringLiteral("modified"));
    note_sort_combo->addItem(i18n::tr(QStringLiteral("notes.sort.newest")),
                             QStringLiteral("newest"));
    settings::select_item_data(note_sort_combo, preferences.note_sort_by);
    form->addRow(settings::_settings_label(i18n::tr(QStringLiteral("notes.sort"))),
                 note_sort_combo);

    // The translated text is looked up once and serves as label, accessible name and tool tip, so
    // the three always agree.
    const QString search_archived_text = i18n::tr(QStringLiteral("notes.search_archived"));
    search_archived_switch =
        settings::_settings_switch(preferences.search_archived, search_archived_text);
    add_switch_row(form, search_archived_switch, search_archived_text);

    const QString confirm_delete_text = i18n::tr(QStringLiteral("notes.confirm_delete"));
    confirm_delete_switch =
        settings::_settings_switch(preferences.confirm_deletion, confirm_delete_text);
    add_switch_row(form, confirm_delete_switch, confirm_delete_text);

    layout->addLayout(form);
    layout->addStretch();
    return page;
}

QWidget *SettingsDialog::_language_page(const QString &language)
{
    auto [page, layout] = _page_heading(i18n::tr(QStringLiteral("settings.language")),
                                        i18n::tr(QStringLiteral("settings.language.description")));
    QFormLayout *form = settings::_settings_form();

    language_combo = settings::_settings_control(new SettingsComboBox);
    // Items follow the order of i18n::LANGUAGES. Each item's data is the language value and its
    // text is the translated label key.
    for (const auto &[value, label_key] : i18n::LANGUAGES)
        language_combo->addItem(i18n::tr(QString::fromLatin1(label_key)),
                                QString::fromLatin1(value));
    settings::select_item_data(language_combo, language);
    form->addRow(settings::_settings_label(i18n::tr(QStringLiteral("language.interface"))),
                 language_combo);

    layout->addLayout(form);
    layout->addStretch();
    return page;
}

// Reads back both this page and the language page, dereferencing all five controls. _notes_page
// and _language_page must both have been built before it runs.
void SettingsDialog::_take_notes_values(settings::Preferences &values) const
{
    // currentData() gives the item data set above ("last", "modified", a language value), not the
    // shown text.
    values.startup_mode = note_startup_combo->currentData().toString();
    values.note_sort_by = note_sort_combo->currentData().toString();
    values.search_archived = search_archived_switch->isChecked();
    values.confirm_deletion = confirm_delete_switch->isChecked();
    values.interface_language = language_combo->currentData().toString();
}
