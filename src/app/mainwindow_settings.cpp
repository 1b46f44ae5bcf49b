// MainWindow: running the settings dialog, its live preview of theme and
// editor appearance, and storing and applying its values on Save.

#include "app/mainwindow.h"

#include "app/log.h"
#include "app/settingsapply.h"
#include "editing/editor.h"
#include "presentation/dialogs.h"
#include "presentation/theme.h"
#include "settings/combobox.h"
#include "settings/settingsdialog.h"

#include <QAction>
#include <QDir>
#include <QKeySequence>
#include <QSpinBox>

MainWindow::SettingsRun::SettingsRun() = default;
MainWindow::SettingsRun::SettingsRun(SettingsRun &&) noexcept = default;
MainWindow::SettingsRun::~SettingsRun() = default;

void MainWindow::open_settings()
{
    const SettingsRun run = _prepare_settings();
    const int result = dialogs().exec_dialog(*run.dialog);
    _finish_settings(run, result == QDialog::Accepted);
}

MainWindow::SettingsRun MainWindow::_prepare_settings()
{
    SettingsRun run;
    run.start_theme = _preferences.theme_name;
    run.start_appearance = {{QStringLiteral("width"), _preferences.editor_width_mode},
                            {QStringLiteral("font"), _preferences.editor_font_family},
                            {QStringLiteral("font_size"), _preferences.editor_font_size}};
    const settings::ValueMap editor{
        {QStringLiteral("auto_pair"), _preferences.auto_pair_enabled},
        {QStringLiteral("spellcheck_language"), _preferences.spellcheck_language
                                                    ? QVariant(*_preferences.spellcheck_language)
                                                    : QVariant()}};
    const settings::ValueMap notes{
        {QStringLiteral("startup_mode"), _preferences.startup_mode},
        {QStringLiteral("sort_by"), _preferences.note_sort_by},
        {QStringLiteral("search_archived"), _preferences.search_archived},
        {QStringLiteral("confirm_delete"), _preferences.confirm_deletion}};
    settings::ShortcutMap shortcuts;
    for (const auto &[id, action] : std::as_const(_actions_by_id))
        shortcuts.insert(id, action->shortcut().toString(QKeySequence::PortableText));

    run.dialog = std::make_unique<SettingsDialog>(run.start_theme, shortcuts, run.start_appearance,
                                                  editor, notes, _preferences.interface_language,
                                                  _repository->path(), this);
    SettingsDialog *dialog = run.dialog.get();

    // Connected only now, so that filling the controls previews nothing.
    connect_guarded(dialog, &SettingsDialog::open_data_folder_requested, this,
                    [this] { open_data_folder(); });
    connect_guarded(dialog, &SettingsDialog::change_data_folder_requested, this,
                    [this, dialog] { change_data_folder(dialog); });
    connect_guarded(dialog, &SettingsDialog::reset_data_folder_requested, this,
                    [this, dialog] { reset_data_folder(dialog); });
    connect_guarded(dialog, &SettingsDialog::markdown_backup_requested, this,
                    [this] { backup_all(); });

    const auto preview_theme = [this, dialog](const QString &name) {
        _guarded([this, dialog, &name] {
            apply_theme(name);
            dialog->set_theme_name(name);
            dialog->setStyleSheet(theme::stylesheet_for_theme(name));
        });
    };
    const auto preview_editor = [this, dialog] {
        _guarded([this, dialog] {
            const settings::ValueMap values = dialog->appearance_values();
            apply_editor_appearance(values.value(QStringLiteral("width")).toString(),
                                    values.value(QStringLiteral("font")).toString(),
                                    values.value(QStringLiteral("font_size")).toInt());
        });
    };
    connect(dialog->theme_combo, &QComboBox::currentTextChanged, this, preview_theme);
    connect(dialog->editor_width_combo, &QComboBox::currentIndexChanged, this, preview_editor);
    connect(dialog->editor_font_combo, &QComboBox::currentTextChanged, this, preview_editor);
    connect(dialog->editor_font_size, &QSpinBox::valueChanged, this, preview_editor);

    dialog->setStyleSheet(theme::stylesheet_for_theme(run.start_theme));
    return run;
}

void MainWindow::_finish_settings(const SettingsRun &run, bool accepted)
{
    if (!accepted) {
        apply_theme(run.start_theme);
        apply_editor_appearance(run.start_appearance.value(QStringLiteral("width")).toString(),
                                run.start_appearance.value(QStringLiteral("font")).toString(),
                                run.start_appearance.value(QStringLiteral("font_size")).toInt());
        return;
    }
    const SettingsDialog &dialog = *run.dialog;

    _settings.setValue(QStringLiteral("theme"), _preferences.theme_name);
    const settings::ValueMap appearance = dialog.appearance_values();
    _settings.setValue(QStringLiteral("appearance/editor_width"),
                       appearance.value(QStringLiteral("width")).toString());
    _settings.setValue(QStringLiteral("appearance/editor_font"),
                       appearance.value(QStringLiteral("font")).toString());
    _settings.setValue(QStringLiteral("appearance/editor_font_size"),
                       appearance.value(QStringLiteral("font_size")).toInt());

    const settings::ValueMap editor = dialog.editor_values();
    _preferences.auto_pair_enabled = editor.value(QStringLiteral("auto_pair")).toBool();
    _body_edit->set_auto_pair_enabled(_preferences.auto_pair_enabled);
    _settings.setValue(QStringLiteral("editor/auto_pair"), _preferences.auto_pair_enabled);
    _preferences.spellcheck_language =
        spellcheck_language_value(editor.value(QStringLiteral("spellcheck_language")));
    _body_edit->configure_spellcheck(_preferences.spellcheck_language,
                                     personal_word_list_path(_preferences.spellcheck_language));
    _settings.setValue(QStringLiteral("editor/spellcheck_language"),
                       _preferences.spellcheck_language.value_or(QString()));

    const settings::ValueMap notes = dialog.notes_values();
    _preferences.startup_mode = notes.value(QStringLiteral("startup_mode")).toString();
    _preferences.note_sort_by = notes.value(QStringLiteral("sort_by")).toString();
    _preferences.search_archived = notes.value(QStringLiteral("search_archived")).toBool();
    _preferences.confirm_deletion = notes.value(QStringLiteral("confirm_delete")).toBool();
    _settings.setValue(QStringLiteral("notes/startup_mode"), _preferences.startup_mode);
    _settings.setValue(QStringLiteral("notes/sort_by"), _preferences.note_sort_by);
    _settings.setValue(QStringLiteral("notes/search_archived"), _preferences.search_archived);
    _settings.setValue(QStringLiteral("notes/confirm_deletion"), _preferences.confirm_deletion);

    const QString language = dialog.language_value();
    if (language != _preferences.interface_language) {
        _preferences.interface_language = language;
        _settings.setValue(QStringLiteral("language/interface"), language);
        dialogs().information(this, i18n::tr(QStringLiteral("language.changed_title")),
                              i18n::tr(QStringLiteral("language.changed_message")));
    }

    refresh_notes();

    for (const auto &[id, text] : dialog.shortcut_values()) {
        if (QAction *target = action(id))
            target->setShortcut(QKeySequence::fromString(text, QKeySequence::PortableText));
        _settings.setValue(QStringLiteral("keymap/") + id, text);
    }
    // The note actions menu shows the new shortcuts.
    if (current_note_id())
        _update_note_action_labels(_repository->get(*current_note_id()));

    // A settings file that cannot be written (a read-only folder) keeps the
    // choices for this run only: the user must know.
    _settings.sync();
    if (_settings.status() != QSettings::NoError) {
        const QString path = QDir::toNativeSeparators(_settings.fileName());
        qCWarning(lc_app).noquote() << "Preferences not written to" << path;
        dialogs().warning(
            this, i18n::tr(QStringLiteral("app.name")),
            i18n::tr(QStringLiteral("settings.not_saved"), {{QStringLiteral("path"), path}}));
    }
}
