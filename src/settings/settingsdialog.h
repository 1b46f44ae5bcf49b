#pragma once

#include "settings/orderedmap.h"
#include "settings/preferences.h"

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
// it shows the preferences it is given, the main window reads them back
// after Save and handles its requests.
class SettingsDialog : public QDialog {
    Q_OBJECT
public:
    // The switches paint in the preferences' theme; database_path is the
    // database file in use.
    SettingsDialog(const settings::Preferences &preferences, const QString &database_path,
                   QWidget *parent = nullptr);

    // Names the theme the switches paint in and repaints them; the style
    // sheet is the main window's to set.
    void set_theme_name(const QString &name);

    // The preferences it was given, with every choice as the controls show
    // it at the moment of the call.
    settings::Preferences preferences() const;
    // Action id to portable key-sequence text, empty for a cleared field.
    settings::ShortcutMap shortcut_values() const;

    // Shows path as the database in use and enables the reset button unless
    // it is the default database file.
    void set_database_path(const QString &path);
    // Whether the change and reset buttons may move the database; a library
    // that takes no writes stays where it is.
    void set_database_movable(bool movable);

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
    QPushButton *change_location_button = nullptr;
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
    QString _database_path;
    bool _database_movable = true;
    void _select_category(QListWidgetItem *current, QListWidgetItem *_previous);

    // Each page shows its part of the preferences; the _take_ functions
    // write the choices of their pages' controls into values.
    QWidget *_editor_page(const settings::Preferences &preferences);
    void _take_editor_values(settings::Preferences &values) const;
    QWidget *_appearance_page(const QString &theme);
    QWidget *_notes_page(const settings::Preferences &preferences);
    void _take_notes_values(settings::Preferences &values) const;
    QWidget *_language_page(const QString &language);
    QWidget *_keymap_page(const settings::ShortcutMap &shortcuts);
    void _reset_shortcuts();
    QWidget *_data_page(const QString &database_path);
    QWidget *_about_page();
    // Shows the web-site link in the current theme's link colour.
    void _show_website_link();

    QLabel *_website_label = nullptr;
    // What it was given: the fields no page shows pass through unchanged.
    settings::Preferences _given;
};
