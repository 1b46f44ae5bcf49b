#include "app/windowsettings.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

class TestWindowSettings : public QObject {
    Q_OBJECT
private slots:
    void read_data();
    void read();
    void defaults();
    void written_values_read_back();
    void size_data();
    void size();
    void fit_to_screen_data();
    void fit_to_screen();
};

namespace {

const SettingsChoices CHOICES{
    {"system", "en"},
    {"Dark", "Dracula", "Light"},
    {"cozy", "comfy", "full"},
    {"DejaVu Sans Mono", "Liberation Mono"},
    {"en", "es"},
};

QVariant field(const WindowSettings &s, const QString &name)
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
    return QVariant();
}

// The settings as the INI store would hold them after a hand edit.
WindowSettings read_ini(const QString &ini)
{
    QTemporaryDir temp;
    const QString path = temp.filePath("settings.ini");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(ini.toUtf8());
    file.close();
    const QSettings settings(path, QSettings::IniFormat);
    return read_window_settings(settings, CHOICES);
}

} // namespace

void TestWindowSettings::read_data()
{
    QTest::addColumn<QString>("ini");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("expected");

    QTest::newRow("language es is not a choice") << "[language]\ninterface=es\n"
                                                 << "interface_language" << QVariant("system");
    QTest::newRow("language en") << "[language]\ninterface=en\n"
                                 << "interface_language" << QVariant("en");
    QTest::newRow("unknown theme") << "[General]\ntheme=Solarized\n"
                                   << "theme_name" << QVariant("Dark");
    QTest::newRow("theme Light") << "[General]\ntheme=Light\n"
                                 << "theme_name" << QVariant("Light");
    QTest::newRow("theme in other case") << "[General]\ntheme=light\n"
                                         << "theme_name" << QVariant("Dark");
    QTest::newRow("width wide") << "[appearance]\neditor_width=wide\n"
                                << "editor_width_mode" << QVariant("cozy");
    QTest::newRow("width full") << "[appearance]\neditor_width=full\n"
                                << "editor_width_mode" << QVariant("full");
    QTest::newRow("font not offered") << "[appearance]\neditor_font=Comic Mono\n"
                                      << "editor_font_family" << QVariant("DejaVu Sans Mono");
    QTest::newRow("font offered") << "[appearance]\neditor_font=Liberation Mono\n"
                                  << "editor_font_family" << QVariant("Liberation Mono");
    QTest::newRow("font size kept unclamped") << "[appearance]\neditor_font_size=40\n"
                                              << "editor_font_size" << QVariant(40);
    QTest::newRow("font size not a number") << "[appearance]\neditor_font_size=large\n"
                                            << "editor_font_size" << QVariant(11);
    QTest::newRow("font size fraction") << "[appearance]\neditor_font_size=12.5\n"
                                        << "editor_font_size" << QVariant(11);
    QTest::newRow("auto pair false") << "[editor]\nauto_pair=false\n"
                                     << "auto_pair_enabled" << QVariant(false);
    QTest::newRow("spellcheck empty hides old key")
        << "[editor]\nspellcheck_language=\nspellcheck=true\n"
        << "spellcheck_language" << QVariant();
    QTest::newRow("old key false") << "[editor]\nspellcheck=false\n"
                                   << "spellcheck_language" << QVariant();
    QTest::newRow("old key true") << "[editor]\nspellcheck=true\n"
                                  << "spellcheck_language" << QVariant("en");
    QTest::newRow("spellcheck es") << "[editor]\nspellcheck_language=es\n"
                                   << "spellcheck_language" << QVariant("es");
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
    QTest::newRow("unquoted comma in a text") << "[General]\ntheme=Dark,Light\n"
                                              << "theme_name" << QVariant("Dark");
}

void TestWindowSettings::read()
{
    QFETCH(QString, ini);
    QFETCH(QString, field);
    QFETCH(QVariant, expected);
    QCOMPARE(::field(read_ini(ini), field), expected);
}

void TestWindowSettings::defaults()
{
    const WindowSettings s = read_ini(QString());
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

    SettingsChoices without_english = CHOICES;
    without_english.spellcheck_languages = {"es"};
    QTemporaryDir temp;
    const QSettings empty(temp.filePath("empty.ini"), QSettings::IniFormat);
    QCOMPARE(read_window_settings(empty, without_english).spellcheck_language, std::nullopt);
}

void TestWindowSettings::written_values_read_back()
{
    // What the window itself writes comes back as text from the INI file.
    QTemporaryDir temp;
    const QString path = temp.filePath("settings.ini");
    {
        QSettings settings(path, QSettings::IniFormat);
        settings.setValue("appearance/editor_font_size", 14);
        settings.setValue("editor/auto_pair", false);
        settings.setValue("notes/search_archived", true);
        settings.setValue("editor/spellcheck_language", QString());
        settings.setValue("appearance/editor_font", "Liberation Mono");
    }
    const QSettings settings(path, QSettings::IniFormat);
    const WindowSettings s = read_window_settings(settings, CHOICES);
    QCOMPARE(s.editor_font_size, 14);
    QVERIFY(!s.auto_pair_enabled);
    QVERIFY(s.search_archived);
    QCOMPARE(s.spellcheck_language, std::nullopt);
    QCOMPARE(s.editor_font_family, "Liberation Mono");
}

void TestWindowSettings::size_data()
{
    QTest::addColumn<QString>("ini");
    QTest::addColumn<QSize>("expected");
    QTest::newRow("stored size") << "[General]\nsize=@Size(1000 700)\n" << QSize(1000, 700);
    QTest::newRow("absent") << "" << QSize();
    QTest::newRow("not a size") << "[General]\nsize=big\n" << QSize();
    QTest::newRow("negative") << "[General]\nsize=@Size(-5 700)\n" << QSize();
    QTest::newRow("largest") << "[General]\nsize=@Size(2147483647 2147483647)\n"
                             << QSize(2147483647, 2147483647);
}

void TestWindowSettings::size()
{
    QFETCH(QString, ini);
    QFETCH(QSize, expected);
    QTemporaryDir temp;
    QFile file(temp.filePath("s.ini"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(ini.toUtf8());
    file.close();
    const QSettings settings(file.fileName(), QSettings::IniFormat);
    QCOMPARE(settings_size(settings.value("size")).value_or(QSize()), expected);
}

void TestWindowSettings::fit_to_screen_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QSize>("available");
    QTest::addColumn<QSize>("expected");
    const QSize screen(1600, 960);
    QTest::newRow("fits") << QSize(1000, 700) << screen << QSize(1000, 700);
    QTest::newRow("exactly the screen") << screen << screen << screen;
    QTest::newRow("largest stored size") << QSize(2147483647, 2147483647) << screen << screen;
    QTest::newRow("too wide only") << QSize(4000, 700) << screen << QSize(1600, 700);
    QTest::newRow("too high only") << QSize(900, 5000) << screen << QSize(900, 960);
    QTest::newRow("unknown screen") << QSize(1000, 700) << QSize() << QSize(1000, 700);
    QTest::newRow("empty screen") << QSize(1000, 700) << QSize(0, 0) << QSize(1000, 700);
}

void TestWindowSettings::fit_to_screen()
{
    QFETCH(QSize, size);
    QFETCH(QSize, available);
    QFETCH(QSize, expected);
    QCOMPARE(::fit_to_screen(size, available), expected);
}

QTEST_APPLESS_MAIN(TestWindowSettings)
#include "tst_windowsettings.moc"
