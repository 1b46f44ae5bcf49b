/*
 * Exercises two parts of the editing module through Qt Test data-driven slots:
 * is_text_editing_key, which sorts a key press into keys a text field acts on and keys left to
 * window shortcuts, and EditingKeyClaim, which, once installed on a widget, accepts the
 * ShortcutOverride event for an editing key only when that widget is a writable text field. Each
 * test slot reads the rows of its matching _data slot. It builds events with key_event from the
 * first chord of a QKeySequence and compares the outcome with the expected column.
 */
#include "editing/editingkeys.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QtTest>

class TestEditingKeys : public QObject {
    Q_OBJECT
private slots:
    void editing_key_data();
    void editing_key();
    void claim_data();
    void claim();
};

namespace {

QKeyEvent key_event(QEvent::Type type, const QKeySequence &keys)
{
    // Only the first chord is used, and every sequence here holds exactly one; for example
    // "Ctrl+Shift+P" becomes key P with the Control and Shift modifiers.
    const QKeyCombination combination = keys[0];
    return QKeyEvent(type, combination.key(), combination.keyboardModifiers());
}

} // namespace

void TestEditingKeys::editing_key_data()
{
    QTest::addColumn<QKeySequence>("keys");
    QTest::addColumn<bool>("editing");
    // Rows marked true are edits, caret moves and selections a text field handles itself; rows
    // marked false are application commands, such as new note, save, pin, history and settings,
    // that must still reach the window.
    QTest::newRow("delete word before") << QKeySequence("Ctrl+Backspace") << true;
    QTest::newRow("delete word after") << QKeySequence("Ctrl+Del") << true;
    QTest::newRow("undo") << QKeySequence("Ctrl+Z") << true;
    QTest::newRow("paste") << QKeySequence("Ctrl+V") << true;
    QTest::newRow("word left") << QKeySequence("Ctrl+Left") << true;
    QTest::newRow("select word right") << QKeySequence("Ctrl+Shift+Right") << true;
    QTest::newRow("select all") << QKeySequence("Ctrl+A") << true;
    QTest::newRow("new note") << QKeySequence("Ctrl+N") << false;
    QTest::newRow("save") << QKeySequence("Ctrl+S") << false;
    QTest::newRow("pin") << QKeySequence("Ctrl+Shift+P") << false;
    QTest::newRow("history") << QKeySequence("Ctrl+Shift+H") << false;
    QTest::newRow("settings") << QKeySequence("Ctrl+,") << false;
}

void TestEditingKeys::editing_key()
{
    QFETCH(QKeySequence, keys);
    QFETCH(bool, editing);
    QCOMPARE(editing::is_text_editing_key(key_event(QEvent::KeyPress, keys)), editing);
}

void TestEditingKeys::claim_data()
{
    QTest::addColumn<QString>("widget");
    QTest::addColumn<bool>("read_only");
    QTest::addColumn<bool>("claimed");
    // The widget column is a short name that claim() maps to a widget class; read_only only
    // matters for the three text widgets, so the button row leaves it false.
    QTest::newRow("line edit") << "line" << false << true;
    QTest::newRow("read-only line edit") << "line" << true << false;
    QTest::newRow("text edit") << "text" << false << true;
    QTest::newRow("read-only text edit") << "text" << true << false;
    QTest::newRow("plain text edit") << "plain" << false << true;
    QTest::newRow("button") << "button" << false << false;
}

void TestEditingKeys::claim()
{
    QFETCH(QString, widget);
    QFETCH(bool, read_only);
    QFETCH(bool, claimed);
    std::unique_ptr<QWidget> field;
    if (widget == "line") {
        auto *line = new QLineEdit;
        line->setReadOnly(read_only);
        field.reset(line);
    } else if (widget == "text") {
        auto *text = new QTextEdit;
        text->setReadOnly(read_only);
        field.reset(text);
    } else if (widget == "plain") {
        auto *plain = new QPlainTextEdit;
        plain->setReadOnly(read_only);
        field.reset(plain);
    } else {
        // Any name other than the three text ones gets a button, which has no read-only state and
        // is expected to claim no key.
        field = std::make_unique<QPushButton>();
    }
    editing::EditingKeyClaim::install(field.get());
    // Neither field claims this key on its own: Qt would let a shortcut have it.
    QKeyEvent override_event = key_event(QEvent::ShortcutOverride, QKeySequence("Ctrl+Backspace"));
    // A QKeyEvent starts out accepted, so ignoring it before sending makes isAccepted() afterwards
    // reflect only what the widget and the installed claim did with it.
    override_event.ignore();
    QCoreApplication::sendEvent(field.get(), &override_event);
    QCOMPARE(override_event.isAccepted(), claimed);

    // Keys that are not for editing stay with the window.
    QKeyEvent other = key_event(QEvent::ShortcutOverride, QKeySequence("Ctrl+Shift+P"));
    other.ignore();
    QCoreApplication::sendEvent(field.get(), &other);
    QVERIFY(!other.isAccepted());
}

QTEST_MAIN(TestEditingKeys)
#include "tst_editingkeys.moc"
