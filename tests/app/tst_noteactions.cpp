#include "app/exporttarget.h"
#include "app/noteactions.h"

#include <QtTest>

class TestNoteActions : public QObject {
    Q_OBJECT
private slots:
    void title_case_data();
    void title_case();
    void menu_text();
    void placement_data();
    void placement();
    void export_path_data();
    void export_path();
};

void TestNoteActions::title_case_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("expected");
    QTest::newRow("upper") << "PIN"
                           << "Pin";
    QTest::newRow("already title case") << "Archive"
                                        << "Archive";
    QTest::newRow("Spanish") << "RESTAURAR"
                             << "Restaurar";
    QTest::newRow("accented") << QString::fromUtf8("ÉTÉ") << QString::fromUtf8("Été");
    QTest::newRow("runs split by other characters") << "PIN-NOTE 2ND"
                                                    << "Pin-Note 2Nd";
    QTest::newRow("empty") << ""
                           << "";
}

void TestNoteActions::title_case()
{
    QFETCH(QString, label);
    QFETCH(QString, expected);
    QCOMPARE(::title_case(label), expected);
}

void TestNoteActions::menu_text()
{
    QCOMPARE(note_action_menu_text(QStringLiteral("Pin"), QStringLiteral("Ctrl+Shift+P")),
             QStringLiteral("Pin\tCtrl+Shift+P"));
    QCOMPARE(note_action_menu_text(QStringLiteral("Pin"), QString()), QStringLiteral("Pin"));
}

void TestNoteActions::placement_data()
{
    QTest::addColumn<QPoint>("anchor");
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("has_screen");
    QTest::addColumn<QPoint>("expected");
    // With a screen, its available area is (100, 0) to (900, 600).
    QTest::newRow("right-aligned") << QPoint(700, 50) << 200 << true << QPoint(500, 50);
    QTest::newRow("clamped to the available left edge")
        << QPoint(250, 50) << 200 << true << QPoint(100, 50);
    QTest::newRow("no screen: no clamp") << QPoint(250, 50) << 200 << false << QPoint(50, 50);
    QTest::newRow("right edge not clamped")
        << QPoint(1200, 580) << 200 << true << QPoint(1000, 580);
}

void TestNoteActions::placement()
{
    QFETCH(QPoint, anchor);
    QFETCH(int, width);
    QFETCH(bool, has_screen);
    QFETCH(QPoint, expected);
    const std::optional<QRect> available =
        has_screen ? std::optional<QRect>(QRect(100, 0, 800, 600)) : std::nullopt;
    QCOMPARE(note_actions_menu_position(anchor, width, available), expected);
}

void TestNoteActions::export_path_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("added");
    QTest::newRow("suffix") << "/tmp/a.md"
                            << "/tmp/a.md" << false;
    QTest::newRow("capital suffix") << "/tmp/a.MD"
                                    << "/tmp/a.MD" << false;
    QTest::newRow("mixed case") << "/tmp/a.Md"
                                << "/tmp/a.Md" << false;
    QTest::newRow("no suffix") << "/tmp/a"
                               << "/tmp/a.md" << true;
    QTest::newRow("other suffix") << "/tmp/a.txt"
                                  << "/tmp/a.txt.md" << true;
    QTest::newRow("md without dot") << "/tmp/amd"
                                    << "/tmp/amd.md" << true;
}

void TestNoteActions::export_path()
{
    QFETCH(QString, chosen);
    QFETCH(QString, path);
    QFETCH(bool, added);
    QCOMPARE(export_target(chosen), (ExportTarget{path, added}));
}

QTEST_APPLESS_MAIN(TestNoteActions)
#include "tst_noteactions.moc"
