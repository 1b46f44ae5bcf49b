#pragma once

// The user's preferences as one typed value, and the one place that maps its
// fields to keys of the settings store. The store on Linux is an INI file
// that gives every value back as text, so values are converted, never
// type-tested.

#include "settings/orderedmap.h"

#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>

class QSettings;

namespace settings {

// The valid choices that stored values are checked against.
struct PreferenceChoices {
    QStringList interface_languages;  // values of LANGUAGES
    QStringList themes;               // theme names
    QStringList editor_widths;        // keys of EDITOR_WIDTHS
    QStringList fonts;                // available_monospace_fonts(), never empty
    QStringList spellcheck_languages; // codes of available_languages()
};

// The choices this installation offers.
PreferenceChoices installed_choices();

// Every preference. A default-constructed value holds the defaults, but for
// the editor font, whose default is the first font offered.
struct Preferences {
    QString interface_language = QStringLiteral("system");
    QString theme_name = QStringLiteral("Dark");
    // The first of EDITOR_WIDTHS.
    QString editor_width_mode;
    QString editor_font_family;
    // Points; kept as stored, the window clamps it when applied.
    int editor_font_size = 11;
    bool auto_pair_enabled = true;
    // None: spell checking is off.
    std::optional<QString> spellcheck_language;
    QString note_sort_by = QStringLiteral("modified");
    QString startup_mode = QStringLiteral("last");
    bool search_archived = false;
    bool confirm_deletion = true;
    // Action id to key-sequence text in Qt's portable form, in the order of
    // DEFAULT_SHORTCUTS; an empty text is no shortcut.
    ShortcutMap shortcuts;
    // The database file the next start opens; empty: the default file.
    QString database_path;

    Preferences();
    friend bool operator==(const Preferences &, const Preferences &) = default;
};

// Reads every preference, each checked against its choices: a value that
// fails its check gives the default, and nothing is written back.
Preferences load_preferences(const QSettings &store, const PreferenceChoices &choices);

// Writes what the settings dialog edits: every preference but the interface
// language and the database path, which are written on their own occasions.
void save_preferences(QSettings &store, const Preferences &preferences);

// The interface language as stored, unchecked ("system" when absent): the
// translator resolves any text on its own terms before a window exists.
QString stored_interface_language(const QSettings &store);
void save_interface_language(QSettings &store, const QString &language);

// The stored database path, none when the key is absent.
std::optional<QString> stored_database_path(const QSettings &store);
// Writes path, or removes the key for none.
void save_database_path(QSettings &store, const std::optional<QString> &path);

// The folder a move of the database is writing its copy to, empty when no
// move runs: a move cut short leaves its copy there for the next start to
// remove. Writes the folder, or removes the key for an empty one.
QString stored_move_destination(const QSettings &store);
void save_move_destination(QSettings &store, const QString &folder);

// Window state kept in the same store, written when it changes rather than
// with the preferences.
// The note the window last opened, none when the value is not a whole number.
std::optional<qint64> stored_last_note(const QSettings &store);
void save_last_note(QSettings &store, qint64 note_id);
// The window's size at its last close, none when the value is not a size.
std::optional<QSize> stored_window_size(const QSettings &store);
void save_window_size(QSettings &store, const QSize &size);
// The folder the last export or backup went to; empty when none did.
QString stored_export_folder(const QSettings &store);
void save_export_folder(QSettings &store, const QString &folder);

} // namespace settings
