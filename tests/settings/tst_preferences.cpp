/*
 * Tests how preferences are read from and written to an INI settings store. read_ini writes
 * hand-edited INI text to a temporary file and loads it against CHOICES, which limits the accepted
 * values of several text fields. field picks one member by name as a QVariant, so data rows and
 * loops can compare any field. Values that are unknown, malformed or not offered load as defaults,
 * and save_all followed by load_preferences must give back what was saved. keys pins the exact key
 * names and the number of keys that a save writes.
 */
#include "settings/preferences.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

class TestPreferences : public QObject {
    Q_OBJECT
private slots:
    void read_data();
    void read();
    void defaults();
    void written_values_read_back();
    void round_trip_data();
    void round_trip();
    void keys_data();
    void keys();
    void start_up_reads();
};

namespace {

// The five lists hold the accepted interface languages, theme names, editor width modes, font
// families and spellcheck languages, as the read rows below exercise them. A stored value outside
// its list loads as the default.
const settings::PreferenceChoices CHOICES{
    {"system", "en"},
    {"Dark", "Dracula", "Light"},
    {"cozy", "comfy", "full"},
    {"DejaVu Sans Mono", "Liberation Mono"},
    {"en", "es"},
};

// Maps a field name to its value so that rows can name any member. An unset spellcheck language
// and an unknown name both give an invalid QVariant. A missing shortcut gives "(none)", which
// keeps it distinct from a cleared shortcut, whose value is an empty string.
QVariant field(const settings::Preferences &s, const QString &name)
{
    if (name == "interface_language")
        return s.interface_language;
    if (name == "theme_name")
        return s.theme_name;
    if (name == "editor_width_mode")
        return s.editor_width_mode;
    if (name == "editor_font_family")
        return s.editor_font_family;
    if (name == "editor_font_size")
        return s.editor_font_size;
    if (name == "auto_pair_enabled")
        return s.auto_pair_enabled;
    if (name == "spellcheck_language")
        return s.spellcheck_language ? QVariant(*s.spellcheck_language) : QVariant();
    if (name == "note_sort_by")
        return s.note_sort_by;
    if (name == "startup_mode")
        return s.startup_mode;
    if (name == "search_archived")
        return s.search_archived;
    if (name == "confirm_deletion")
        return s.confirm_deletion;
    // mid(9) skips the nine characters of "shortcut ", so "shortcut new" looks up the id "new".
    if (name.startsWith("shortcut "))
        return s.shortcuts.value(name.mid(9), "(none)");
    if (name == "database_path")
        return s.database_path;
    return QVariant();
}

// The settings as the INI store would hold them after a hand edit.
settings::Preferences read_ini(const QString &ini)
{
    // temp deletes its directory only when it goes out of scope, and load_preferences runs before
    // the return, so the file still exists while it is read.
    QTemporaryDir temp;
    const QString path = temp.filePath("settings.ini");
    QFile file(path);
    // If the file cannot be written, a default-constructed Preferences is returned and nothing is
    // loaded.
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(ini.toUtf8());
    file.close();
    const QSettings settings(path, QSettings::IniFormat);
    return settings::load_preferences(settings, CHOICES);
}

// A value unlike the defaults in every field, within CHOICES.
settings::Preferences changed()
{
    settings::Preferences p;
    p.interface_language = "en";
    p.theme_name = "Dracula";
    p.editor_width_mode = "full";
    p.editor_font_family = "Liberation Mono";
    p.editor_font_size = 27;
    p.auto_pair_enabled = false;
    p.spellcheck_language = "es";
    p.note_sort_by = "newest";
    p.startup_mode = "latest";
    p.search_archived = true;
    p.confirm_deletion = false;
    // A two-chord sequence, a cleared action and a remapped action cover the three kinds of stored
    // shortcut.
    p.shortcuts.insert("new", "Ctrl+K, Ctrl+N");
    p.shortcuts.insert("find", "");
    p.shortcuts.insert("history", "F2");
    // The comma and the blank in the path check that the INI writer keeps them as one text. The
    // keys test expects this text back unchanged.
    p.database_path = "/srv/notes, shared/scrivelark.db";
    return p;
}

// Writes every part of preferences the way the program writes them.
void save_all(QSettings &store, const settings::Preferences &preferences)
{
    // Calls all three savers so that every field, including the interface language and the
    // database path, reaches the store.
    settings::save_preferences(store, preferences);
    settings::save_interface_language(store, preferences.interface_language);
    settings::save_database_path(store, preferences.database_path);
}

} // namespace

void TestPreferences::read_data()
{
    QTest::addColumn<QString>("ini");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("expected");

    // "es" is a spellcheck choice but not an interface language choice, so it is rejected here and
    // "system" is used.
    QTest::newRow("language es is not a choice") << "[language]\ninterface=es\n"
                                                 << "interface_language" << QVariant("system");
    QTest::newRow("language en") << "[language]\ninterface=en\n"
                                 << "interface_language" << QVariant("en");
    QTest::newRow("unknown theme") << "[General]\ntheme=Solarized\n"
                                   << "theme_name" << QVariant("Dark");
    QTest::newRow("theme Light") << "[General]\ntheme=Light\n"
                                 << "theme_name" << QVariant("Light");
    // Theme names match case-sensitively: "light" is not "Light", so the theme falls back to Dark.
    QTest::newRow("theme in other case") << "[General]\ntheme=light\n"
                                         << "theme_name" << QVariant("Dark");
    // "wide" is not among the width modes, so the default "cozy" is used.
    QTest::newRow("width wide") << "[appearance]\neditor_width=wide\n"
                                << "editor_width_mode" << QVariant("cozy");
    QTest::newRow("width full") << "[appearance]\neditor_width=full\n"
                                << "editor_width_mode" << QVariant("full");
    QTest::newRow("font not offered") << "[appearance]\neditor_font=Comic Mono\n"
                                      << "editor_font_family" << QVariant("DejaVu Sans Mono");
    QTest::newRow("font offered") << "[appearance]\neditor_font=Liberation Mono\n"
                                  << "editor_font_family" << QVariant("Liberation Mono");
    // Font sizes are not clamped on load: 40 comes back as 40.
    QTest::newRow("font size kept unclamped") << "[appearance]\neditor_font_size=40\n"
                                              << "editor_font_size" << QVariant(40);
    // Anything that is not a whole number loads as the default 11. The next row shows that this
    // includes 12.5.
    QTest::newRow("font size not a number") << "[appearance]\neditor_font_size=large\n"
                                            << "editor_font_size" << QVariant(11);
    QTest::newRow("font size fraction") << "[appearance]\neditor_font_size=12.5\n"
                                        << "editor_font_size" << QVariant(11);
    QTest::newRow("auto pair false") << "[editor]\nauto_pair=false\n"
                                     << "auto_pair_enabled" << QVariant(false);
    // An explicitly empty spellcheck_language means spell checking is off. It also overrides the
    // boolean spellcheck key in the same section.
    QTest::newRow("spellcheck empty hides old key")
        << "[editor]\nspellcheck_language=\nspellcheck=true\n"
        << "spellcheck_language" << QVariant();
    // Without spellcheck_language, the boolean key decides: false gives no language, and true
    // gives "en".
    QTest::newRow("old key false") << "[editor]\nspellcheck=false\n"
                                   << "spellcheck_language" << QVariant();
    QTest::newRow("old key true") << "[editor]\nspellcheck=true\n"
                                  << "spellcheck_language" << QVariant("en");
    QTest::newRow("spellcheck es") << "[editor]\nspellcheck_language=es\n"
                                   << "spellcheck_language" << QVariant("es");
    // "fr" is not in the spellcheck list, so spell checking is off; it does not fall back to "en".
    QTest::newRow("spellcheck without word list") << "[editor]\nspellcheck_language=fr\n"
                                                  << "spellcheck_language" << QVariant();
    QTest::newRow("sort title") << "[notes]\nsort_by=title\n"
                                << "note_sort_by" << QVariant("modified");
    QTest::newRow("sort newest") << "[notes]\nsort_by=newest\n"
                                 << "note_sort_by" << QVariant("newest");
    QTest::newRow("startup new") << "[notes]\nstartup_mode=new\n"
                                 << "startup_mode" << QVariant("new");
    QTest::newRow("startup unknown") << "[notes]\nstartup_mode=first\n"
                                     << "startup_mode" << QVariant("last");
    QTest::newRow("search archived") << "[notes]\nsearch_archived=true\n"
                                     << "search_archived" << QVariant(true);
    QTest::newRow("confirm deletion off") << "[notes]\nconfirm_deletion=false\n"
                                          << "confirm_deletion" << QVariant(false);
    // Among shortcuts, a stored empty value clears an action and an absent key keeps the default.
    // An id outside the default table, such as rename, is not loaded at all.
    QTest::newRow("stored shortcut") << "[keymap]\nnew=Ctrl+Shift+N\n"
                                     << "shortcut new" << QVariant("Ctrl+Shift+N");
    QTest::newRow("cleared shortcut") << "[keymap]\ndelete=\n"
                                      << "shortcut delete" << QVariant("");
    QTest::newRow("default shortcut") << ""
                                      << "shortcut history" << QVariant("Ctrl+Shift+H");
    QTest::newRow("unknown action") << "[keymap]\nrename=F2\n"
                                    << "shortcut rename" << QVariant("(none)");
    QTest::newRow("database path") << "[data]\ndatabase_path=/srv/notes.db\n"
                                   << "database_path" << QVariant("/srv/notes.db");
    // An unquoted comma in the database path survives as one text. The same comma in a theme value
    // makes QSettings read a list, which is no valid theme, so the theme is Dark.
    QTest::newRow("database path with comma") << "[data]\ndatabase_path=/srv/a,b.db\n"
                                              << "database_path" << QVariant("/srv/a,b.db");
    QTest::newRow("unquoted comma in a text") << "[General]\ntheme=Dark,Light\n"
                                              << "theme_name" << QVariant("Dark");
}

void TestPreferences::read()
{
    QFETCH(QString, ini);
    QFETCH(QString, field);
    QFETCH(QVariant, expected);
    // The leading :: names the file-scope helper, because the QFETCH above declares a local
    // QString named field that hides it.
    QCOMPARE(::field(read_ini(ini), field), expected);
}

void TestPreferences::defaults()
{
    // An empty string produces an empty INI file, so every field shows its default.
    const settings::Preferences s = read_ini(QString());
    QCOMPARE(s.interface_language, "system");
    QCOMPARE(s.theme_name, "Dark");
    QCOMPARE(s.editor_width_mode, "cozy");
    QCOMPARE(s.editor_font_family, "DejaVu Sans Mono");
    QCOMPARE(s.editor_font_size, 11);
    QVERIFY(s.auto_pair_enabled);
    QCOMPARE(s.spellcheck_language, std::optional<QString>("en"));
    QCOMPARE(s.note_sort_by, "modified");
    QCOMPARE(s.startup_mode, "last");
    QVERIFY(!s.search_archived);
    QVERIFY(s.confirm_deletion);
    // The map keeps the default table's order rather than sorting, so keys() and values() are
    // compared position by position.
    QCOMPARE(s.shortcuts.keys(), (QStringList{"new", "find", "save", "preview", "delete", "pin",
                                              "archive", "history"}));
    QCOMPARE(s.shortcuts.values(),
             (QStringList{"Ctrl+N", "Ctrl+F", "Ctrl+S", "Ctrl+Shift+M", "Ctrl+Backspace",
                          "Ctrl+Shift+P", "Ctrl+Shift+A", "Ctrl+Shift+H"}));
    // With no stored path, the database path loads as a null string.
    QCOMPARE(s.database_path, QString());

    // The spellcheck default of "en" applies only when "en" is offered. With only "es" offered,
    // the default is no spell checking.
    settings::PreferenceChoices without_english = CHOICES;
    without_english.spellcheck_languages = {"es"};
    QTemporaryDir temp;
    const QSettings empty(temp.filePath("empty.ini"), QSettings::IniFormat);
    QCOMPARE(settings::load_preferences(empty, without_english).spellcheck_language, std::nullopt);
}

void TestPreferences::written_values_read_back()
{
    // What the window itself writes comes back as text from the INI file.
    QTemporaryDir temp;
    const QString path = temp.filePath("settings.ini");
    {
        QSettings settings(path, QSettings::IniFormat);
        // Values go in with native types: an int, bools and an empty QString. This tests
        // load_preferences on what QSettings itself writes rather than on hand-typed INI.
        settings.setValue("appearance/editor_font_size", 14);
        settings.setValue("editor/auto_pair", false);
        settings.setValue("notes/search_archived", true);
        settings.setValue("editor/spellcheck_language", QString());
        settings.setValue("appearance/editor_font", "Liberation Mono");
    }
    const QSettings settings(path, QSettings::IniFormat);
    const settings::Preferences s = settings::load_preferences(settings, CHOICES);
    QCOMPARE(s.editor_font_size, 14);
    QVERIFY(!s.auto_pair_enabled);
    QVERIFY(s.search_archived);
    QCOMPARE(s.spellcheck_language, std::nullopt);
    QCOMPARE(s.editor_font_family, "Liberation Mono");
}

void TestPreferences::round_trip_data()
{
    QTest::addColumn<settings::Preferences>("saved");

    // Font family and spellcheck language are set to the values that an empty store loads as,
    // which the defaults test checks.
    settings::Preferences defaults;
    defaults.editor_font_family = "DejaVu Sans Mono";
    defaults.spellcheck_language = "en";
    QTest::newRow("defaults") << defaults;
    QTest::newRow("every field changed") << changed();
    // Removing spellcheck, the path and every shortcut checks that absent and empty values survive
    // a round trip.
    settings::Preferences off = changed();
    off.spellcheck_language.reset();
    off.database_path.clear();
    // insert on an existing id replaces its value, so every action ends up with an empty shortcut
    // while the ids and their order stay the same.
    for (const QString &id : off.shortcuts.keys())
        off.shortcuts.insert(id, QString());
    QTest::newRow("spell checking off, no shortcuts") << off;
}

void TestPreferences::round_trip()
{
    QFETCH(settings::Preferences, saved);
    QTemporaryDir temp;
    const QString path = temp.filePath("settings.ini");
    {
        QSettings store(path, QSettings::IniFormat);
        save_all(store, saved);
    }
    const QSettings store(path, QSettings::IniFormat);
    const settings::Preferences loaded = settings::load_preferences(store, CHOICES);
    // Each field is compared on its own first, so a failure names the field. The final == then
    // covers anything this list leaves out.
    for (const char *name :
         {"interface_language", "theme_name", "editor_width_mode", "editor_font_family",
          "editor_font_size", "auto_pair_enabled", "spellcheck_language", "note_sort_by",
          "startup_mode", "search_archived", "confirm_deletion", "database_path"})
        QCOMPARE(field(loaded, name), field(saved, name));
    QCOMPARE(loaded.shortcuts, saved.shortcuts);
    QVERIFY(loaded == saved);
}

void TestPreferences::keys_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("text");

    QTest::newRow("interface language") << "language/interface"
                                        << "en";
    // changed() puts the theme in the INI General section, which QSettings reads back as the
    // top-level key "theme".
    QTest::newRow("theme") << "theme"
                           << "Dracula";
    QTest::newRow("editor width") << "appearance/editor_width"
                                  << "full";
    QTest::newRow("editor font") << "appearance/editor_font"
                                 << "Liberation Mono";
    QTest::newRow("font size") << "appearance/editor_font_size"
                               << "27";
    QTest::newRow("auto pair") << "editor/auto_pair"
                               << "false";
    QTest::newRow("spell checking") << "editor/spellcheck_language"
                                    << "es";
    QTest::newRow("sort") << "notes/sort_by"
                          << "newest";
    QTest::newRow("start-up") << "notes/startup_mode"
                              << "latest";
    QTest::newRow("search archived") << "notes/search_archived"
                                     << "true";
    QTest::newRow("confirm deletion") << "notes/confirm_deletion"
                                      << "false";
    QTest::newRow("keymap new") << "keymap/new"
                                << "Ctrl+K, Ctrl+N";
    // The cleared find shortcut is still written, with an empty value.
    QTest::newRow("keymap find") << "keymap/find"
                                 << "";
    QTest::newRow("keymap save") << "keymap/save"
                                 << "Ctrl+S";
    QTest::newRow("keymap preview") << "keymap/preview"
                                    << "Ctrl+Shift+M";
    QTest::newRow("keymap delete") << "keymap/delete"
                                   << "Ctrl+Backspace";
    QTest::newRow("keymap pin") << "keymap/pin"
                                << "Ctrl+Shift+P";
    QTest::newRow("keymap archive") << "keymap/archive"
                                    << "Ctrl+Shift+A";
    QTest::newRow("keymap history") << "keymap/history"
                                    << "F2";
    // The comma must not split the path into a list; if it did, toString would not return this
    // text.
    QTest::newRow("database path") << "data/database_path"
                                   << "/srv/notes, shared/scrivelark.db";
}

// Each field lands under its key's exact name, and nothing else is written:
// another program version reads the same file.
void TestPreferences::keys()
{
    QFETCH(QString, key);
    QFETCH(QString, text);
    QTemporaryDir temp;
    const QString path = temp.filePath("settings.ini");
    {
        QSettings store(path, QSettings::IniFormat);
        save_all(store, changed());
    }
    const QSettings file(path, QSettings::IniFormat);
    // On failure the message lists every key found in the file.
    QVERIFY2(file.contains(key), qPrintable(file.allKeys().join(' ')));
    QCOMPARE(file.value(key).toString(), text);
    // The 20 keys are eleven preference values, eight shortcuts and the database path. Any extra
    // key makes the count fail.
    QCOMPARE(file.allKeys().size(), 20);
}

// Start-up reads the stored texts before any choice is known.
void TestPreferences::start_up_reads()
{
    QTemporaryDir temp;
    QSettings store(temp.filePath("settings.ini"), QSettings::IniFormat);
    // An empty store gives "system" and no database path.
    QCOMPARE(settings::stored_interface_language(store), "system");
    QCOMPARE(settings::stored_database_path(store), std::nullopt);

    // Not a choice of the window, but the translator resolves it itself.
    settings::save_interface_language(store, "es");
    QCOMPARE(settings::stored_interface_language(store), "es");
    // stored_interface_language returns the raw text, while load_preferences still rejects "es"
    // because it is not among CHOICES' interface languages.
    QCOMPARE(settings::load_preferences(store, CHOICES).interface_language, "system");

    settings::save_database_path(store, QString("/srv/notes.db"));
    QCOMPARE(settings::stored_database_path(store), QString("/srv/notes.db"));
    // Saving nullopt removes the key rather than writing an empty value.
    settings::save_database_path(store, std::nullopt);
    QVERIFY(!store.contains("data/database_path"));
}

// No application object is created; these tests use only QSettings and files.
QTEST_APPLESS_MAIN(TestPreferences)
#include "tst_preferences.moc"
