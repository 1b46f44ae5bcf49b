#pragma once

#include "settings/valuemap.h"

#include <QDialog>
#include <QString>

#include <utility>

class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QScrollArea;
class QSpinBox;
class QStackedWidget;
class QVBoxLayout;
class SettingsComboBox;
class SettingsSwitch;
class ShortcutEdit;

// The settings dialog with its category pages. It never writes settings:
// the main window reads its values after Save and handles its requests.
//
// The maps it takes must hold every key their page reads:
//   appearance      "width", "font", "font_size"
//   editor_settings "auto_pair", "spellcheck_language" (null: spell checking off)
//   notes_settings  "startup_mode" (optional, "last"), "sort_by", "search_archived",
//                   "confirm_delete"
//   shortcuts       one key-sequence text per action id of SHORTCUT_LABELS
class SettingsDialog : public QDialog {
    Q_OBJECT
public:
    // theme: the current theme name, which the dialog's switches paint in.
    SettingsDialog(const QString &theme, const settings::ShortcutMap &shortcuts,
                   const settings::ValueMap &appearance, const settings::ValueMap &editor_settings,
                   const settings::ValueMap &notes_settings, const QString &language,
                   const QString &database_path, QWidget *parent = nullptr);

    // Names the theme the switches paint in and repaints them; the style
    // sheet is the main window's to set.
    void set_theme_name(const QString &name);

    // What the controls show at the moment of the call.
    // "width" (mode), "font" (family), "font_size" (int).
    settings::ValueMap appearance_values() const;
    // "auto_pair" (bool), "spellcheck_language" (code, or null when disabled).
    settings::ValueMap editor_values() const;
    // "startup_mode", "sort_by" (texts), "search_archived", "confirm_delete" (bools).
    settings::ValueMap notes_values() const;
    // "system" or "en".
    QString language_value() const;
    // Action id to portable key-sequence text, empty for a cleared field.
    settings::ShortcutMap shortcut_values() const;

    // Shows path as the database in use and enables the reset button unless
    // it is the default database file.
    void set_database_path(const QString &path);

    QListWidget *category_list = nullptr;
    QStackedWidget *pages = nullptr;
    SettingsComboBox *editor_width_combo = nullptr;
    SettingsComboBox *editor_font_combo = nullptr;
    QSpinBox *editor_font_size = nullptr;
    SettingsComboBox *spellcheck_language_combo = nullptr;
    SettingsSwitch *auto_pair_switch = nullptr;
    SettingsComboBox *note_startup_combo = nullptr;
    SettingsComboBox *note_sort_combo = nullptr;
    SettingsSwitch *search_archived_switch = nullptr;
    SettingsSwitch *confirm_delete_switch = nullptr;
    SettingsComboBox *language_combo = nullptr;
    SettingsComboBox *theme_combo = nullptr;
    settings::OrderedMap<ShortcutEdit *> shortcut_edits;
    QLabel *database_filename = nullptr;
    QLabel *database_location = nullptr;
    QPushButton *reset_location_button = nullptr;

signals:
    void open_data_folder_requested();
    void change_data_folder_requested();
    void reset_data_folder_requested();
    void markdown_backup_requested();

private:
    QScrollArea *_scrollable_page(QWidget *page);
    std::pair<QWidget *, QVBoxLayout *> _page_heading(const QString &title,
                                                      const QString &description);
    void _validate_and_accept();
    void _select_category(QListWidgetItem *current, QListWidgetItem *_previous);

    QWidget *_editor_page(const settings::ValueMap &editor_settings,
                          const settings::ValueMap &appearance);
    QWidget *_appearance_page(const QString &theme);
    QWidget *_notes_page(const settings::ValueMap &notes_settings);
    QWidget *_language_page(const QString &language);
    QWidget *_keymap_page(const settings::ShortcutMap &shortcuts);
    void _reset_shortcuts();
    QWidget *_data_page(const QString &database_path);
    QWidget *_about_page();
    // Shows the web-site link in the current theme's link colour.
    void _show_website_link();

    QLabel *_website_label = nullptr;
};
