/*
 * Reads and writes the user's settings in a QSettings store. load_preferences starts from a
 * default Preferences and takes each stored value only when it is one of the allowed choices or
 * parses, so a hand-edited or stale file falls back field by field instead of failing.
 * save_preferences writes those fields back; the interface language, database path, move
 * destination and window state have their own read and write pairs. installed_choices gathers the
 * allowed values from the language table, the themes, the editor widths, this machine's fonts and
 * its spellcheck dictionaries.
 */
#include "settings/preferences.h"

#include "editing/spellcheck.h"
#include "presentation/i18n.h"
#include "presentation/theme.h"
#include "settings/fonts.h"
#include "settings/tables.h"

#include <QSettings>

#include <climits>

namespace settings {

namespace {

// Every key of the settings store, each named here only.
constexpr QLatin1StringView INTERFACE_LANGUAGE("language/interface");
constexpr QLatin1StringView THEME("theme");
constexpr QLatin1StringView EDITOR_WIDTH("appearance/editor_width");
constexpr QLatin1StringView EDITOR_FONT("appearance/editor_font");
constexpr QLatin1StringView EDITOR_FONT_SIZE("appearance/editor_font_size");
constexpr QLatin1StringView AUTO_PAIR("editor/auto_pair");
constexpr QLatin1StringView SPELLCHECK_LANGUAGE("editor/spellcheck_language");
// Read only while the newer key is absent; never written.
constexpr QLatin1StringView OLDER_SPELLCHECK("editor/spellcheck");
constexpr QLatin1StringView NOTE_SORT("notes/sort_by");
constexpr QLatin1StringView STARTUP_MODE("notes/startup_mode");
constexpr QLatin1StringView SEARCH_ARCHIVED("notes/search_archived");
constexpr QLatin1StringView CONFIRM_DELETION("notes/confirm_deletion");
// Followed by the action id.
constexpr QLatin1StringView KEYMAP("keymap/");
constexpr QLatin1StringView DATABASE_PATH("data/database_path");
constexpr QLatin1StringView MOVE_DESTINATION("data/move_destination");
// Window state.
constexpr QLatin1StringView LAST_NOTE("notes/last_active_id");
constexpr QLatin1StringView WINDOW_SIZE("size");
constexpr QLatin1StringView EXPORT_FOLDER("export/last_folder");

// A stored value as text; a hand-written value with an unquoted comma comes
// back from the INI store as a list and is joined again.
QString settings_text(const QVariant &value)
{
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(QLatin1Char(','));
    return value.toString();
}

// A stored whole number, or nothing when the value is not one.
std::optional<qint64> settings_whole_number(const QVariant &value)
{
    bool ok = false;
    // Going through settings_text lets a number stored as text, or split at a comma, parse too; an
    // absent key gives empty text, which fails to parse and so gives nothing.
    const qint64 number = settings_text(value).toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return number;
}

// A stored window size, or nothing when the value is not a size.
std::optional<QSize> settings_size(const QVariant &value)
{
    if (!value.canConvert<QSize>())
        return std::nullopt;
    const QSize size = value.toSize();
    // Rejects a negative width or height, such as the (-1, -1) of a default QSize; a 0 by 0 size
    // still counts as valid.
    if (!size.isValid())
        return std::nullopt;
    return size;
}

QString keymap_key(QLatin1StringView action_id)
{
    // For example, action id "x" is stored under "keymap/x".
    return QString(KEYMAP) + action_id;
}

QString choice(const QSettings &store, QLatin1StringView key, const QString &fallback,
               const QStringList &choices)
{
    // The fallback is also the default for a missing key, so absent and unknown values both end as
    // fallback; matching is exact, so a stored "light" against the theme "Light" gives the
    // fallback.
    const QString value = settings_text(store.value(key, fallback));
    return choices.contains(value) ? value : fallback;
}

} // namespace

// Shortcuts are inserted in DEFAULT_SHORTCUTS order, so the map walks in that table's order; the
// editor width starts as the first entry of EDITOR_WIDTHS.
Preferences::Preferences() : editor_width_mode(EDITOR_WIDTHS.front().first)
{
    for (const auto &[id, sequence] : DEFAULT_SHORTCUTS)
        shortcuts.insert(QString(id), QString(sequence));
}

PreferenceChoices installed_choices()
{
    PreferenceChoices choices;
    // Only the codes are kept; the labels stay in the tables.
    for (const auto &[value, label] : i18n::LANGUAGES)
        choices.interface_languages << QString::fromLatin1(value);
    choices.themes = theme::theme_names();
    for (const auto &[mode, width] : EDITOR_WIDTHS)
        choices.editor_widths << QString(mode);
    choices.fonts = available_monospace_fonts();
    for (const auto &[code, name] : available_languages())
        choices.spellcheck_languages << code;
    return choices;
}

Preferences load_preferences(const QSettings &store, const PreferenceChoices &choices)
{
    Preferences result;
    // A code that is not an offered language leaves the built-in default in place.
    const QString interface_language = stored_interface_language(store);
    if (choices.interface_languages.contains(interface_language))
        result.interface_language = interface_language;
    result.theme_name = choice(store, THEME, result.theme_name, choices.themes);
    result.editor_width_mode =
        choice(store, EDITOR_WIDTH, result.editor_width_mode, choices.editor_widths);
    // The first offered font is the default, used when the stored one is missing or no longer
    // installed.
    const QString first_font = choices.fonts.value(0, QStringLiteral("monospace"));
    result.editor_font_family = choice(store, EDITOR_FONT, first_font, choices.fonts);

    // A size that is not a whole number would otherwise stop the start-up.
    const auto size = settings_whole_number(store.value(EDITOR_FONT_SIZE, result.editor_font_size));
    // Only the int range is checked, so the cast cannot wrap; a stored 5000000000 is dropped and
    // the default size kept.
    if (size && *size >= INT_MIN && *size <= INT_MAX)
        result.editor_font_size = static_cast<int>(*size);
    result.auto_pair_enabled = store.value(AUTO_PAIR, result.auto_pair_enabled).toBool();

    // An empty text under the newer key means "off" and hides the older key.
    QString language;
    // For example, with neither key stored, or only the older key as true, the language becomes
    // "en"; the older key set to false leaves it empty, so the default stays.
    if (store.contains(SPELLCHECK_LANGUAGE))
        language = settings_text(store.value(SPELLCHECK_LANGUAGE));
    else if (store.value(OLDER_SPELLCHECK, true).toBool())
        language = QStringLiteral("en");
    // A language with no installed dictionary also keeps the default.
    if (!language.isEmpty() && choices.spellcheck_languages.contains(language))
        result.spellcheck_language = language;

    // The sort and start-up values come from fixed lists here, not from the choices.
    result.note_sort_by = choice(store, NOTE_SORT, result.note_sort_by,
                                 {QStringLiteral("modified"), QStringLiteral("newest")});
    result.startup_mode =
        choice(store, STARTUP_MODE, result.startup_mode,
               {QStringLiteral("last"), QStringLiteral("latest"), QStringLiteral("new")});
    result.search_archived = store.value(SEARCH_ARCHIVED, result.search_archived).toBool();
    result.confirm_deletion = store.value(CONFIRM_DELETION, result.confirm_deletion).toBool();

    // The window writes shortcuts in portable form; an empty text means none.
    for (const auto &[id, sequence] : DEFAULT_SHORTCUTS)
        result.shortcuts.insert(QString(id),
                                settings_text(store.value(keymap_key(id), QString(sequence))));

    // A missing key and a stored empty path both become empty text here; stored_database_path
    // keeps the difference for callers that need it.
    result.database_path = stored_database_path(store).value_or(QString());
    return result;
}

void save_preferences(QSettings &store, const Preferences &preferences)
{
    // The interface language and the database path are not written here; they have their own
    // savers.
    store.setValue(THEME, preferences.theme_name);
    store.setValue(EDITOR_WIDTH, preferences.editor_width_mode);
    store.setValue(EDITOR_FONT, preferences.editor_font_family);
    store.setValue(EDITOR_FONT_SIZE, preferences.editor_font_size);
    store.setValue(AUTO_PAIR, preferences.auto_pair_enabled);
    // No spellcheck is written as empty text under the newer key, which load_preferences reads as
    // off and which hides the older key.
    store.setValue(SPELLCHECK_LANGUAGE, preferences.spellcheck_language.value_or(QString()));
    store.setValue(STARTUP_MODE, preferences.startup_mode);
    store.setValue(NOTE_SORT, preferences.note_sort_by);
    store.setValue(SEARCH_ARCHIVED, preferences.search_archived);
    store.setValue(CONFIRM_DELETION, preferences.confirm_deletion);
    // Every action's key, changed or not, and only the actions the window has.
    for (const auto &[id, sequence] : DEFAULT_SHORTCUTS)
        store.setValue(keymap_key(id), preferences.shortcuts.value(QString(id)));
}

QString stored_interface_language(const QSettings &store)
{
    // Not checked against the offered languages here; load_preferences does that.
    return store.value(INTERFACE_LANGUAGE, Preferences().interface_language).toString();
}

void save_interface_language(QSettings &store, const QString &language)
{
    store.setValue(INTERFACE_LANGUAGE, language);
}

std::optional<QString> stored_database_path(const QSettings &store)
{
    // Checking for the key tells "never set" apart from a stored empty path; save_database_path
    // with nothing removes the key, so the next read gives nothing again.
    if (!store.contains(DATABASE_PATH))
        return std::nullopt;
    return settings_text(store.value(DATABASE_PATH));
}

void save_database_path(QSettings &store, const std::optional<QString> &path)
{
    if (path)
        store.setValue(DATABASE_PATH, *path);
    else
        store.remove(DATABASE_PATH);
}

QString stored_move_destination(const QSettings &store)
{
    return settings_text(store.value(MOVE_DESTINATION));
}

void save_move_destination(QSettings &store, const QString &folder)
{
    // Removing the key on empty makes an unset and a cleared destination read back alike, as empty
    // text.
    if (folder.isEmpty())
        store.remove(MOVE_DESTINATION);
    else
        store.setValue(MOVE_DESTINATION, folder);
}

std::optional<qint64> stored_last_note(const QSettings &store)
{
    // A missing key or non-numeric text gives nothing; a stored "12" gives 12.
    return settings_whole_number(store.value(LAST_NOTE));
}

void save_last_note(QSettings &store, qint64 note_id)
{
    store.setValue(LAST_NOTE, note_id);
}

std::optional<QSize> stored_window_size(const QSettings &store)
{
    return settings_size(store.value(WINDOW_SIZE));
}

void save_window_size(QSettings &store, const QSize &size)
{
    store.setValue(WINDOW_SIZE, size);
}

QString stored_export_folder(const QSettings &store)
{
    // A missing key gives empty text.
    return settings_text(store.value(EXPORT_FOLDER));
}

void save_export_folder(QSettings &store, const QString &folder)
{
    store.setValue(EXPORT_FOLDER, folder);
}

} // namespace settings
