/*
 * Table-driven Qt tests pin down the pure helpers behind the note actions menu and the export
 * prompt: label casing, menu text, menu placement, the export path and start folder, and the title
 * shown in a prompt. Each _data slot adds named columns and rows. QTest then runs the slot of the
 * same name once per row, where QFETCH reads the row and one QCOMPARE checks the helper.
 * QTEST_APPLESS_MAIN creates no application object, so every helper here runs without one.
 */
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
    void export_start_folder_data();
    void export_start_folder();
    void prompt_title_data();
    void prompt_title();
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
    // A run is a stretch of letters, so the hyphen, the blank and the digit each end one: in 2ND
    // the N opens a new run after the 2 and stays upper, giving 2Nd.
    QTest::newRow("runs split by other characters") << "PIN-NOTE 2ND"
                                                    << "Pin-Note 2Nd";
    QTest::newRow("empty") << ""
                           << "";
}

void TestNoteActions::title_case()
{
    QFETCH(QString, label);
    QFETCH(QString, expected);
    // The leading :: is needed because inside this member the slot's own name would be found first
    // and hide the free function.
    QCOMPARE(::title_case(label), expected);
}

void TestNoteActions::menu_text()
{
    // Label and shortcut are joined by a tab, the separator Qt menus use to set a shortcut apart;
    // an empty shortcut leaves the bare label with no tab.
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
    // The menu's right edge sits at the anchor, so x is anchor minus width: 700 − 200 = 500 above,
    // while here 250 − 200 = 50 lies left of the area's left edge 100 and becomes 100; y stays 50.
    QTest::newRow("clamped to the available left edge")
        << QPoint(250, 50) << 200 << true << QPoint(100, 50);
    QTest::newRow("no screen: no clamp") << QPoint(250, 50) << 200 << false << QPoint(50, 50);
    // Only the left edge is kept inside: 1000 lies past the area's right side and is kept, and y
    // 580 is left as given.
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
    // The suffix test wants .md with its dot and ignores case; a path that fails it gets .md
    // appended, never a replaced suffix, and added reports that append.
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
    // The braced ExportTarget sits in parentheses because its comma would otherwise split the
    // macro's arguments.
    QCOMPARE(export_target(chosen), (ExportTarget{path, added}));
}

void TestNoteActions::export_start_folder_data()
{
    QTest::addColumn<QString>("last_used");
    QTest::addColumn<QString>("documents");
    QTest::addColumn<QStringList>("folders"); // the paths that are folders
    QTest::addColumn<QString>("start");
    const QStringList all{"/last", "/home/u/Documents", "/home/u"};
    // Preference runs last used, then the documents location, each kept only when nonempty and
    // counted as a folder by the predicate, then the home path passed as third argument; each
    // later row knocks out one more choice.
    QTest::newRow("last used") << "/last"
                               << "/home/u/Documents" << all << "/last";
    QTest::newRow("nothing used yet") << ""
                                      << "/home/u/Documents" << all << "/home/u/Documents";
    QTest::newRow("last used is gone")
        << "/last"
        << "/home/u/Documents" << QStringList{"/home/u/Documents", "/home/u"}
        << "/home/u/Documents";
    QTest::newRow("no documents folder")
        << ""
        << "/home/u/Documents" << QStringList{"/home/u"} << "/home/u";
    QTest::newRow("no documents location") << ""
                                           << "" << all << "/home/u";
    // Home comes back although the empty list says it is no folder, so it is not checked.
    QTest::newRow("neither") << "/last"
                             << "/home/u/Documents" << QStringList{} << "/home/u";
}

void TestNoteActions::export_start_folder()
{
    QFETCH(QString, last_used);
    QFETCH(QString, documents);
    QFETCH(QStringList, folders);
    QFETCH(QString, start);
    QCOMPARE(::export_start_folder(last_used, documents, "/home/u",
                                   [&](const QString &path) { return folders.contains(path); }),
             start);
}

void TestNoteActions::prompt_title_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("shown");
    const QString fifty_nine = QString(59, u'x');
    QTest::newRow("plain") << "Plan"
                           << "Plan";
    QTest::newRow("empty") << ""
                           << "Untitled";
    QTest::newRow("only blanks") << " \t "
                                 << "Untitled";
    // Line breaks, U+2028 among them, become blanks and each run of blanks shrinks to one.
    QTest::newRow("pasted line breaks") << "a\nb \u2028 c"
                                        << "a b c";
    QTest::newRow("sixty code points kept") << fifty_nine + "y" << fifty_nine + "y";
    // The bound is 60 code points: one more and the text is cut to 59 with U+2026 as the sixtieth.
    QTest::newRow("longer cut with an ellipsis")
        << fifty_nine + "yz" << fifty_nine + QString(QChar(0x2026));
    // The cut ends on the blank before y, and that blank is dropped so the ellipsis follows the
    // last x directly.
    QTest::newRow("no blank before the ellipsis")
        << QString(58, u'x') + " yz" << QString(58, u'x') + QString(QChar(0x2026));
    // The count is in code points, not UTF-16 units: 58 x and one emoji make 59, so that surrogate
    // pair is kept whole before the ellipsis.
    QTest::newRow("surrogate pair at the cut")
        << QString(58, u'x') + QString::fromUtf16(u"\U0001F600\U0001F600\U0001F600")
        << QString(58, u'x') + QString::fromUtf16(u"\U0001F600\u2026");
}

void TestNoteActions::prompt_title()
{
    // Every row, the Untitled fallback included, is expected inside U+2068 and U+2069, the
    // first-strong isolate and its closing mark; the shown column holds only what lies between
    // them.
    QFETCH(QString, title);
    QFETCH(QString, shown);
    // Set apart from the sentence, so that a right-to-left title keeps its place.
    QCOMPARE(::prompt_title(title, "Untitled"), QChar(0x2068) + shown + QChar(0x2069));
}

QTEST_APPLESS_MAIN(TestNoteActions)
#include "tst_noteactions.moc"
