/*
 * Exercises the settings helpers that need no widgets, so QTEST_APPLESS_MAIN runs them without any
 * QApplication. Three slots take their cases from a matching _data slot: Qt Test runs the slot
 * once per newRow, and QFETCH reads that row's columns. A new case therefore needs only one more
 * newRow line. The helpers find repeated shortcut texts, clamp a stored font size, split a
 * database path for display, and build the link markup for the about page. The last slot checks
 * that the shortcut map keeps its keys in insertion order.
 */
#include "settings/databasepath.h"
#include "settings/fontsize.h"
#include "settings/orderedmap.h"
#include "settings/pagecontrols.h"
#include "settings/shortcutcheck.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class TestSettingsLogic : public QObject {
    Q_OBJECT
private slots:
    void duplicate_shortcuts_data();
    void duplicate_shortcuts();
    void font_size_value_data();
    void font_size_value();
    void database_display_data();
    void database_display();
    void about_website_html();
    void ordered_map();
};

void TestSettingsLogic::duplicate_shortcuts_data()
{
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QStringList>("expected");

    // The expected lists come sorted and free of repeats, as the rows below show. A list with no
    // repeated text yields an empty list.
    QTest::newRow("defaults") << QStringList{"Ctrl+N", "Ctrl+F", "Ctrl+S"} << QStringList{};
    QTest::newRow("one shared") << QStringList{"Ctrl+S", "Ctrl+F", "Ctrl+S"}
                                << QStringList{"Ctrl+S"};
    QTest::newRow("three the same, listed once")
        << QStringList{"Ctrl+S", "Ctrl+S", "Ctrl+N", "Ctrl+S"} << QStringList{"Ctrl+S"};
    QTest::newRow("two shared, ascending")
        << QStringList{"Ctrl+S", "Ctrl+F", "Ctrl+S", "Ctrl+F"} << QStringList{"Ctrl+F", "Ctrl+S"};
    // Empty texts are never counted as repeats, so three blank fields report nothing.
    QTest::newRow("cleared fields never clash")
        << QStringList{"", "", "Ctrl+N", ""} << QStringList{};
    // A multi-chord sequence is compared as one whole text, not split into chords, so it matches
    // neither of the single chords.
    QTest::newRow("compared exactly")
        << QStringList{"Ctrl+K, Ctrl+S", "Ctrl+K", "Ctrl+S"} << QStringList{};
    // Code-point order, not UTF-16 order: U+1F600 comes after U+FF21.
    QTest::newRow("code-point order")
        << QStringList{u"\U0001F600"_qs, u"\U0001F600"_qs, u"\uFF21"_qs, u"\uFF21"_qs}
        << QStringList{u"\uFF21"_qs, u"\U0001F600"_qs};
}

void TestSettingsLogic::duplicate_shortcuts()
{
    QFETCH(QStringList, texts);
    QFETCH(QStringList, expected);
    // QCOMPARE on two QStringList values checks order as well as content, so the ascending order
    // is part of what is tested.
    QCOMPARE(settings::duplicate_shortcuts(texts), expected);
}

void TestSettingsLogic::font_size_value_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("expected");

    // These rows pin the accepted range at 9 to 28, with both bounds kept as given. A value
    // outside is clamped to the nearer bound, so 40 gives 28 and 5 gives 9.
    QTest::newRow("in range") << QVariant(11) << 11;
    QTest::newRow("bounds") << QVariant(28) << 28;
    QTest::newRow("too large") << QVariant(40) << 28;
    QTest::newRow("too small") << QVariant(5) << 9;
    QTest::newRow("negative") << QVariant(-3) << 9;
    // 2 to the power 40 does not fit in an int, yet it is still read as too large and gives 28.
    QTest::newRow("beyond int") << QVariant(qlonglong(1) << 40) << 28;
    // Numeric text is converted like a number. Text that is no number gives 9, the same as a value
    // that is too small.
    QTest::newRow("text of a number") << QVariant("14") << 14;
    QTest::newRow("not a number") << QVariant("big") << 9;
}

void TestSettingsLogic::font_size_value()
{
    QFETCH(QVariant, value);
    QFETCH(int, expected);
    QCOMPARE(settings::font_size_value(value), expected);
}

void TestSettingsLogic::database_display_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("folder");

    // The folder is the parent directory with repeated separators collapsed. A bare name gives "."
    // and a file at the root gives "/".
    QTest::newRow("absolute") << "/home/ana/notes/scrivelark.db"
                              << "scrivelark.db"
                              << "/home/ana/notes";
    QTest::newRow("at the root") << "/notes.db"
                                 << "notes.db"
                                 << "/";
    QTest::newRow("bare name") << "notes.db"
                               << "notes.db"
                               << ".";
    QTest::newRow("relative") << "data/notes.db"
                              << "notes.db"
                              << "data";
    QTest::newRow("doubled separators") << "/srv//notes//notes.db"
                                        << "notes.db"
                                        << "/srv/notes";
    // Neither helper escapes anything: angle brackets in the path come back unchanged.
    QTest::newRow("markup stays text") << "/tmp/<b>x</b>/a.db"
                                       << "a.db"
                                       << "/tmp/<b>x</b>";
}

void TestSettingsLogic::database_display()
{
    QFETCH(QString, path);
    QFETCH(QString, name);
    QFETCH(QString, folder);
    QCOMPARE(settings::database_file_name(path), name);
    QCOMPARE(settings::database_folder(path), folder);
}

void TestSettingsLogic::about_website_html()
{
    // The {website} placeholder is replaced by an anchor whose href and visible text are both the
    // given address.
    QCOMPARE(settings::about_website_html("Website: {website}", "https://scrivelark.example/"),
             "Website: <a href=\"https://scrivelark.example/\">https://scrivelark.example/</a>");
    // Neither the surrounding text nor the address can add markup.
    QCOMPARE(settings::about_website_html("<i>{website}</i>", "https://x.example/?a=1&b=\"2\""),
             "&lt;i&gt;<a href=\"https://x.example/?a=1&amp;b=&quot;2&quot;\">"
             "https://x.example/?a=1&amp;b=&quot;2&quot;</a>&lt;/i&gt;");
    // A third argument adds an inline colour style to the anchor. The calls above pass none, and
    // their output has no style attribute.
    QCOMPARE(settings::about_website_html("{website}", "https://x.example/", "#8ab4f8"),
             "<a href=\"https://x.example/\" style=\"color: #8ab4f8\">https://x.example/</a>");
}

void TestSettingsLogic::ordered_map()
{
    // Inserting an existing key replaces its value and keeps the key's first position. A new key
    // goes at the end, even when its value is empty.
    settings::ShortcutMap map{{"save", "Ctrl+S"}, {"new", "Ctrl+N"}, {"find", "Ctrl+F"}};
    map.insert("save", "F2");
    map.insert("pin", "");
    QCOMPARE(map.keys(), (QStringList{"save", "new", "find", "pin"}));
    QCOMPARE(map.value(u"save"), "F2");
    QVERIFY(map.contains(u"find"));
    QVERIFY(!map.contains(u"missing"));
    // A missing key yields a null string unless a fallback value is passed, in which case the
    // fallback comes back.
    QVERIFY(map.value(u"missing").isNull());
    QCOMPARE(map.value(u"missing", "F3"), "F3");
}

QTEST_APPLESS_MAIN(TestSettingsLogic)
#include "tst_settingslogic.moc"
