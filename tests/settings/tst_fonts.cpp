/*
 * Tests settings::choose_monospace_fonts with made-up family lists and a fixed-pitch test, then
 * available_monospace_fonts against the installed fonts. By the rows, installed preferred families
 * come back in one fixed order, whatever their pitch: Cascadia Mono, JetBrains Mono, Consolas,
 * DejaVu Sans Mono, Liberation Mono, Courier New. Only when none is installed do the first six
 * fixed-pitch families follow, in database order. When there are none of those either, the result
 * is "monospace".
 */
#include "settings/fonts.h"

#include <QFontDatabase>
#include <QtTest>

class TestFonts : public QObject {
    Q_OBJECT
private slots:
    void choice_data();
    void choice();
    void installed_fonts();
};

void TestFonts::choice_data()
{
    QTest::addColumn<QStringList>("installed");
    QTest::addColumn<QStringList>("fixed_pitch");
    QTest::addColumn<QStringList>("expected");

    // The order comes from the preference list, not from the installed list.
    QTest::newRow("preferred order, not install order")
        << QStringList{"Courier New", "Arial", "Consolas"} << QStringList{"Courier New", "Consolas"}
        << QStringList{"Consolas", "Courier New"};
    QTest::newRow("all preferred")
        << QStringList{"Courier New", "Liberation Mono", "DejaVu Sans Mono",
                       "Consolas",    "JetBrains Mono",  "Cascadia Mono"}
        << QStringList{} << QStringList{"Cascadia Mono",    "JetBrains Mono",  "Consolas",
                                        "DejaVu Sans Mono", "Liberation Mono", "Courier New"};
    QTest::newRow("the packaged fonts: JetBrains Mono first")
        << QStringList{"DejaVu Sans", "DejaVu Sans Mono", "JetBrains Mono"}
        << QStringList{"DejaVu Sans Mono", "JetBrains Mono"}
        << QStringList{"JetBrains Mono", "DejaVu Sans Mono"};
    QTest::newRow("preferred wins over other fixed pitch")
        << QStringList{"Hack", "DejaVu Sans Mono"} << QStringList{"Hack", "DejaVu Sans Mono"}
        << QStringList{"DejaVu Sans Mono"};
    // Names compare with exact case: "consolas" is no preferred family, so the fixed-pitch
    // fallback applies.
    QTest::newRow("letter case must match")
        << QStringList{"consolas", "Noto Mono"} << QStringList{"consolas", "Noto Mono"}
        << QStringList{"consolas", "Noto Mono"};
    QTest::newRow("first six fixed pitch in database order")
        << QStringList{"F1", "Sans", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10"}
        << QStringList{"F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10"}
        << QStringList{"F1", "F2", "F3", "F4", "F5", "F6"};
    // With no fixed-pitch family at all, the generic name "monospace" is the single choice.
    QTest::newRow("no fixed pitch")
        << QStringList{"Sans", "Serif"} << QStringList{} << QStringList{"monospace"};
    QTest::newRow("no fonts at all") << QStringList{} << QStringList{} << QStringList{"monospace"};
}

void TestFonts::choice()
{
    QFETCH(QStringList, installed);
    QFETCH(QStringList, fixed_pitch);
    QFETCH(QStringList, expected);
    const QStringList chosen = settings::choose_monospace_fonts(
        installed, [&](const QString &family) { return fixed_pitch.contains(family); });
    QCOMPARE(chosen, expected);
}

void TestFonts::installed_fonts()
{
    // The project installs the DejaVu fonts, one of the preferred families...
    QVERIFY(QFontDatabase::families().contains("DejaVu Sans Mono"));
    const QStringList chosen = settings::available_monospace_fonts();
    QVERIFY(chosen.contains("DejaVu Sans Mono"));
    // ...and JetBrains Mono, the editor's designed face, offered first unless
    // Cascadia Mono is there too.
    QVERIFY(QFontDatabase::families().contains("JetBrains Mono"));
    // Cascadia Mono, when installed, outranks JetBrains Mono.
    QCOMPARE(chosen.first(), chosen.contains("Cascadia Mono") ? "Cascadia Mono" : "JetBrains Mono");
    // Every family offered must really be installed.
    for (const QString &family : chosen)
        QVERIFY(QFontDatabase::families().contains(family));
}

QTEST_MAIN(TestFonts)
#include "tst_fonts.moc"
