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

// Defined here, where settingsdialog.h is included, so the run's owning dialog pointer is
// destroyed and moved while SettingsDialog is a complete type; the move lets _prepare_settings
// return the run by value.
MainWindow::SettingsRun::SettingsRun() = default;
MainWindow::SettingsRun::SettingsRun(SettingsRun &&) noexcept = default;
MainWindow::SettingsRun::~SettingsRun() = default;

void MainWindow::open_settings()
{
    // The run outlives the modal loop, so the dialog, its preview connections and the starting
    // values are all still there when _finish_settings reads them; any result but Accepted counts
    // as cancel.
    const SettingsRun run = _prepare_settings();
    const int result = dialogs().exec_dialog(*run.dialog);
    _finish_settings(run, result == QDialog::Accepted);
}

MainWindow::SettingsRun MainWindow::_prepare_settings()
{
    SettingsRun run;
    // A copy taken before any preview, so Cancel can put the theme and editor appearance back as
    // they were.
    run.start = _preferences;
    // The actions hold the shortcuts in use.
    for (const auto &[id, action] : std::as_const(_actions_by_id))
        run.start.shortcuts.insert(id, action->shortcut().toString(QKeySequence::PortableText));

    run.dialog = std::make_unique<SettingsDialog>(run.start, _repository->path(), this);
    SettingsDialog *dialog = run.dialog.get();
    // The dialog offers moving the database only when the store is writable.
    dialog->set_database_movable(!_repository->read_only());

    // Connected only now, so that filling the controls previews nothing.
    connect_guarded(dialog, &SettingsDialog::open_data_folder_requested, this,
                    [this] { open_data_folder(); });
    // Passing the dialog lets the handler work with it; the pointer stays valid because the run
    // owns the dialog until open_settings returns.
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
    // A change to any of the three controls reads the dialog's whole preferences and reapplies
    // width mode, font family and size together.
    const auto preview_editor = [this, dialog] {
        _guarded([this, dialog] {
            const settings::Preferences values = dialog->preferences();
            apply_editor_appearance(values.editor_width_mode, values.editor_font_family,
                                    values.editor_font_size);
        });
    };
    connect(dialog->theme_combo, &QComboBox::currentTextChanged, this, preview_theme);
    connect(dialog->editor_width_combo, &QComboBox::currentIndexChanged, this, preview_editor);
    connect(dialog->editor_font_combo, &QComboBox::currentTextChanged, this, preview_editor);
    connect(dialog->editor_font_size, &QSpinBox::valueChanged, this, preview_editor);

    // The dialog is styled with the starting theme before it is shown; preview_theme restyles it
    // on each theme change.
    dialog->setStyleSheet(theme::stylesheet_for_theme(run.start.theme_name));
    return run;
}

void MainWindow::_finish_settings(const SettingsRun &run, bool accepted)
{
    if (!accepted) {
        // Cancel: the live previews are undone from the values copied at the start, and nothing is
        // written to the settings.
        apply_theme(run.start.theme_name);
        apply_editor_appearance(run.start.editor_width_mode, run.start.editor_font_family,
                                run.start.editor_font_size);
        return;
    }

    settings::Preferences chosen = run.dialog->preferences();
    // Kept by the window while the dialog was open: the theme last previewed,
    // and the database file a move made from the dialog recorded.
    chosen.theme_name = _preferences.theme_name;
    chosen.database_path = _preferences.database_path;
    // Compared before the next line overwrites _preferences; afterwards both sides would be equal.
    const bool language_changed = chosen.interface_language != _preferences.interface_language;
    _preferences = chosen;

    _body_edit->set_auto_pair_enabled(_preferences.auto_pair_enabled);
    _body_edit->configure_spellcheck(_preferences.spellcheck_language,
                                     personal_word_list_path(_preferences.spellcheck_language));
    // Stored before the list is refreshed and the shortcuts are applied; whether the write reached
    // the file is checked only after the sync at the end.
    settings::save_preferences(_settings, _preferences);
    if (language_changed) {
        settings::save_interface_language(_settings, _preferences.interface_language);
        dialogs().information(this, i18n::tr(QStringLiteral("language.changed_title")),
                              i18n::tr(QStringLiteral("language.changed_message")));
    }

    _save_before_listing();
    refresh_notes();

    // Applied by id in the portable form _prepare_settings wrote; an id with no action is skipped.
    for (const auto &[id, text] : std::as_const(_preferences.shortcuts)) {
        if (QAction *target = action(id))
            target->setShortcut(QKeySequence::fromString(text, QKeySequence::PortableText));
    }
    // The note actions menu shows the new shortcuts.
    if (current_note_id())
        _update_note_action_labels(_repository->get_head(*current_note_id()).note);

    // A settings file that cannot be written (a read-only folder) keeps the
    // choices for this run only: the user must know.
    _settings.sync();
    // sync forces the write now, so the status reflects this save.
    if (_settings.status() != QSettings::NoError) {
        const QString path = QDir::toNativeSeparators(_settings.fileName());
        qCWarning(lc_app).noquote() << "Preferences not written to" << path;
        dialogs().warning(
            this, i18n::tr(QStringLiteral("app.name")),
            i18n::tr(QStringLiteral("settings.not_saved"), {{QStringLiteral("path"), path}}));
    }
}
