/*
 * Tests the constant tables of the settings: default shortcuts and their labels, keyed by the same
 * action ids in the same order, editor widths, UI constants, and lookup by key. keys_of gathers
 * keys in iteration order, so comparing them with a list checks both content and order. The lookup
 * rows show that table_value matches a key exactly, with no folding of case and no trimming. The
 * binary runs without an application object, since it only reads constant tables.
 */
#include "settings/tables.h"

#include "presentation/i18n.h"

#include <QKeySequence>
#include <QWidget>
#include <QtTest>

using namespace settings;

namespace {

// Walks the table's pairs in stored order and converts each key to QString.
template <typename Value, std::size_t Size> QStringList keys_of(const Table<Value, Size> &table)
{
    QStringList keys;
    for (const auto &entry : table)
        keys.append(QString(entry.first));
    return keys;
}

// The order the shortcut tables must follow.
const QStringList ACTION_IDS{"new",    "find", "save",    "preview",
                             "delete", "pin",  "archive", "history"};

} // namespace

class TestTables : public QObject {
    Q_OBJECT
private slots:
    void shortcut_tables_walk_actions_in_order();
    void default_shortcuts_data();
    void default_shortcuts();
    void shortcut_labels_name_action_keys();
    void editor_widths();
    void ui_constants();
    void lookup_data();
    void lookup();
};

void TestTables::shortcut_tables_walk_actions_in_order()
{
    QCOMPARE(keys_of(DEFAULT_SHORTCUTS), ACTION_IDS);
    QCOMPARE(keys_of(SHORTCUT_LABELS), ACTION_IDS);
}

void TestTables::default_shortcuts_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("sequence");
    QTest::newRow("new") << "new"
                         << "Ctrl+N";
    QTest::newRow("find") << "find"
                          << "Ctrl+F";
    QTest::newRow("save") << "save"
                          << "Ctrl+S";
    QTest::newRow("preview") << "preview"
                             << "Ctrl+Shift+M";
    QTest::newRow("delete") << "delete"
                            << "Ctrl+Backspace";
    QTest::newRow("pin") << "pin"
                         << "Ctrl+Shift+P";
    QTest::newRow("archive") << "archive"
                             << "Ctrl+Shift+A";
    QTest::newRow("history") << "history"
                             << "Ctrl+Shift+H";
}

void TestTables::default_shortcuts()
{
    QFETCH(QString, action);
    QFETCH(QString, sequence);
    // table_value gives an optional, which holds nothing when the key is absent.
    const auto stored = table_value(DEFAULT_SHORTCUTS, action);
    QVERIFY(stored);
    QCOMPARE(QString(*stored), sequence);
    // The text must be Qt's own portable form, or the window's actions and the
    // keymap page would read back a different text than the one stored.
    const QKeySequence parsed = QKeySequence::fromString(*stored, QKeySequence::PortableText);
    // Exactly one key combination, so the text holds no comma-separated second chord.
    QCOMPARE(parsed.count(), 1);
    QCOMPARE(parsed.toString(QKeySequence::PortableText), sequence);
}

void TestTables::shortcut_labels_name_action_keys()
{
    QStringList ui_keys;
    for (const i18n::UiString &entry : i18n::STRINGS)
        ui_keys.append(QString::fromUtf8(entry.key));
    for (const auto &[action, label] : SHORTCUT_LABELS) {
        // Each label is "action." followed by the action id, and it must exist in i18n::STRINGS.
        QCOMPARE(QString(label), "action." + QString(action));
        QVERIFY2(ui_keys.contains(QString(label)), label.data());
    }
}

void TestTables::editor_widths()
{
    QCOMPARE(keys_of(EDITOR_WIDTHS), QStringList({"cozy", "comfy", "full"}));
    QCOMPARE(table_value(EDITOR_WIDTHS, u"cozy"), 850);
    QCOMPARE(table_value(EDITOR_WIDTHS, u"comfy"), 1200);
    // "full" maps to QWIDGETSIZE_MAX, the widget size limit that means no cap.
    QCOMPARE(table_value(EDITOR_WIDTHS, u"full"), QWIDGETSIZE_MAX);
}

void TestTables::ui_constants()
{
    QCOMPARE(keys_of(UI_CONSTANTS), QStringList({"control_height", "combo_popup_max_height"}));
    // ui_constant reads UI_CONSTANTS by key; 32 matches the switch's fixed height.
    QCOMPARE(ui_constant(u"control_height"), 32);
    QCOMPARE(ui_constant(u"combo_popup_max_height"), 220);
}

void TestTables::lookup_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("found");
    QTest::newRow("a key") << "comfy" << true;
    // Lookup is case-sensitive, an empty key finds nothing, and a trailing space makes a key not
    // match.
    QTest::newRow("other case") << "Comfy" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("longer") << "comfy " << false;
}

void TestTables::lookup()
{
    QFETCH(QString, key);
    QFETCH(bool, found);
    QCOMPARE(settings::table_value(EDITOR_WIDTHS, key).has_value(), found);
}

QTEST_APPLESS_MAIN(TestTables)
#include "tst_tables.moc"
