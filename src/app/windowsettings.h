#pragma once

// The window's preferences as read from the settings store at start-up, each
// checked against its choices. The store on Linux is an INI file that gives
// every value back as text, so values are converted, never type-tested.

#include <QSize>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

class QSettings;

// The valid choices the stored values are checked against.
struct SettingsChoices {
    QStringList interface_languages;  // keys of LANGUAGES
    QStringList themes;               // keys of THEME_REPLACEMENTS
    QStringList editor_widths;        // keys of EDITOR_WIDTHS
    QStringList fonts;                // available_monospace_fonts(), never empty
    QStringList spellcheck_languages; // codes of available_languages()
};

struct WindowSettings {
    QString interface_language;
    QString theme_name;
    QString editor_width_mode;
    QString editor_font_family;
    int editor_font_size = 11;
    bool auto_pair_enabled = true;
    std::optional<QString> spellcheck_language;
    QString note_sort_by;
    QString startup_mode;
    bool search_archived = false;
    bool confirm_deletion = true;
};

inline constexpr int DEFAULT_EDITOR_FONT_SIZE = 11;

WindowSettings read_window_settings(const QSettings &settings, const SettingsChoices &choices);

// A stored value as text; a hand-written value with an unquoted comma comes
// back from the INI store as a list and is joined again.
QString settings_text(const QVariant &value);
// A stored whole number, or nothing when the value is not one.
std::optional<qint64> settings_whole_number(const QVariant &value);
// A stored window size, or nothing when the value is not a size.
std::optional<QSize> settings_size(const QVariant &value);
// A window size that fits in a screen's available area (`available`); an
// unknown area (invalid or empty) leaves it as it is.
QSize fit_to_screen(const QSize &size, const QSize &available);
