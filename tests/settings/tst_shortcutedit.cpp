/*
 * Tests the shortcut field: its construction defaults, then rows of mouse, focus and key steps
 * replayed on a shown window, each row checking the sequence that remains once focus has moved
 * away. Fixture builds one window holding the editor and a second line edit that takes focus
 * first, so the first click or tab-in is a real focus change. Mouse steps go to the inner
 * QLineEdit found as a child, while keys and focus calls go to the editor itself. Per the data
 * rows, a left click empties the field and shows the prompt, leaving without typing restores the
 * earlier sequence, and a typed or reset sequence is kept.
 */
#include "settings/shortcutedit.h"

#include "presentation/i18n.h"

#include <QLineEdit>
#include <QStyleHints>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

namespace {

// A shown, active window with one shortcut field and a widget to move focus to.
struct Fixture {
    // Owns the whole tree: the layout reparents edit and other to this window, so destroying it
    // deletes all three.
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    ShortcutEdit *edit;
    QLineEdit *other = new QLineEdit;

    explicit Fixture(const QString &sequence)
        : edit(new ShortcutEdit(QKeySequence::fromString(sequence, QKeySequence::PortableText)))
    {
        auto *layout = new QVBoxLayout(window.get());
        layout->addWidget(edit);
        layout->addWidget(other);
        // Set before show, so the editor starts unfocused and the first click or tab-in counts as
        // entering it.
        other->setFocus();
        window->show();
    }
    // The first QLineEdit child of the editor; mouse steps target it because it covers the area a
    // user clicks.
    QLineEdit *inner() const { return edit->findChild<QLineEdit *>(); }
    // PortableText keeps the text independent of locale, so it can be compared with data strings
    // such as "Ctrl+Shift+K".
    QString sequence() const { return edit->keySequence().toString(QKeySequence::PortableText); }
};

QString prompt()
{
    // The translated text for "keymap.enter_combo"; placeholders are compared against it rather
    // than against a fixed string.
    return i18n::tr("keymap.enter_combo");
}

} // namespace

class TestShortcutEdit : public QObject {
    Q_OBJECT
private slots:
    void construction();
    void capture_data();
    void capture();
    void click_shows_prompt();
    void press_on_the_editor_itself();
};

void TestShortcutEdit::construction()
{
    // Even with an empty sequence, the inner line edit exists and shows the prompt as its
    // placeholder.
    ShortcutEdit empty{QKeySequence()};
    QCOMPARE(empty.objectName(), "shortcutEdit");
    QVERIFY(empty.isClearButtonEnabled());
    QCOMPARE(empty.cursor().shape(), Qt::PointingHandCursor);
    QVERIFY(empty.findChild<QLineEdit *>());
    QCOMPARE(empty.findChild<QLineEdit *>()->placeholderText(), prompt());
    QCOMPARE(empty.findChild<QLineEdit *>()->cursor().shape(), Qt::PointingHandCursor);

    ShortcutEdit shown{QKeySequence::fromString("Ctrl+Shift+M", QKeySequence::PortableText)};
    QCOMPARE(shown.keySequence().toString(QKeySequence::PortableText), "Ctrl+Shift+M");
}

void TestShortcutEdit::capture_data()
{
    // steps: "click" a left click on the field, "slow click" a second one
    // after the double-click interval, "double click" both presses of one,
    // "right click", "tab in" focus by keyboard, "type" Ctrl+Shift+K,
    // "clear" the clear button's effect, "reset" the keymap page's reset to
    // Ctrl+S, "leave" focus moves to another widget.
    QTest::addColumn<QString>("initial");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("expected");

    QTest::newRow("click and leave restores")
        << "Ctrl+N" << QStringList{"click", "leave"} << "Ctrl+N";
    QTest::newRow("click, type, leave keeps the new one")
        << "Ctrl+N" << QStringList{"click", "type", "leave"} << "Ctrl+Shift+K";
    QTest::newRow("two slow clicks and leave restore")
        << "Ctrl+N" << QStringList{"click", "slow click", "leave"} << "Ctrl+N";
    QTest::newRow("three slow clicks and leave restore")
        << "Ctrl+N" << QStringList{"click", "slow click", "slow click", "leave"} << "Ctrl+N";
    QTest::newRow("double click and leave restores")
        << "Ctrl+N" << QStringList{"double click", "leave"} << "Ctrl+N";
    QTest::newRow("type, click again, leave keeps the typed one")
        << "Ctrl+N" << QStringList{"click", "type", "slow click", "leave"} << "Ctrl+Shift+K";
    // Ending in "" shows that the clear() after tabbing back in is not undone by the second leave.
    QTest::newRow("capture ends at leaving")
        << "Ctrl+N" << QStringList{"click", "leave", "tab in", "clear", "leave"} << "";
    // A right click alone starts no capture, so the cleared field stays empty after leaving.
    QTest::newRow("right click starts no capture")
        << "Ctrl+N" << QStringList{"right click", "clear", "leave"} << "";
    // A right click during a capture leaves it running, so leaving still restores Ctrl+N.
    QTest::newRow("right click keeps a capture")
        << "Ctrl+N" << QStringList{"click", "right click", "leave"} << "Ctrl+N";
    QTest::newRow("tab in and type")
        << "Ctrl+N" << QStringList{"tab in", "type", "leave"} << "Ctrl+Shift+K";
    // A sequence set by code without any capture survives leaving.
    QTest::newRow("reset without capture") << "Ctrl+N" << QStringList{"reset", "leave"} << "Ctrl+S";
    // Restoring an empty sequence leaves the field empty.
    QTest::newRow("empty field clicked and left") << "" << QStringList{"click", "leave"} << "";
}

void TestShortcutEdit::capture()
{
    QFETCH(QString, initial);
    QFETCH(QStringList, steps);
    QFETCH(QString, expected);
    Fixture f(initial);
    // Clicks and focus changes only land reliably once the window is active.
    QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
    const QPoint centre = f.inner()->rect().center();
    // Delay for the second click: the double-click interval plus 50 ms (for example 400 becomes
    // 450), so the two clicks are not joined into a double click.
    const int slow = QGuiApplication::styleHints()->mouseDoubleClickInterval() + 50;

    for (const QString &step : steps) {
        if (step == "click") {
            QTest::mouseClick(f.inner(), Qt::LeftButton, {}, centre);
        } else if (step == "slow click") {
            QTest::mouseClick(f.inner(), Qt::LeftButton, {}, centre, slow);
        } else if (step == "double click") {
            // A press and release, then the double-click event, so the field sees both presses of
            // one double click.
            QTest::mousePress(f.inner(), Qt::LeftButton, {}, centre);
            QTest::mouseRelease(f.inner(), Qt::LeftButton, {}, centre);
            QTest::mouseDClick(f.inner(), Qt::LeftButton, {}, centre);
        } else if (step == "right click") {
            QTest::mouseClick(f.inner(), Qt::RightButton, {}, centre);
        } else if (step == "tab in") {
            f.edit->setFocus(Qt::TabFocusReason);
        } else if (step == "type") {
            QTest::keyClick(f.edit, Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier);
        } else if (step == "clear") {
            f.edit->clear();
        } else if (step == "reset") {
            f.edit->setKeySequence(QKeySequence::fromString("Ctrl+S", QKeySequence::PortableText));
        } else if (step == "leave") {
            f.other->setFocus();
            // Focus changes can arrive later, so this waits until the editor has really lost
            // focus.
            QTRY_VERIFY(!f.edit->hasFocus());
        }
        // Lets queued work from each step run before the next step starts.
        QCoreApplication::processEvents();
    }
    QCOMPARE(f.sequence(), expected);
}

void TestShortcutEdit::click_shows_prompt()
{
    Fixture f("Ctrl+N");
    QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
    QTest::mouseClick(f.inner(), Qt::LeftButton);
    QVERIFY(f.edit->hasFocus());
    QVERIFY(f.edit->keySequence().isEmpty());
    // QTRY_COMPARE because on the click path the placeholder may be set after the event returns.
    QTRY_COMPARE(f.inner()->placeholderText(), prompt());
    QVERIFY(f.inner()->text().isEmpty());
}

void TestShortcutEdit::press_on_the_editor_itself()
{
    Fixture f("Ctrl+N");
    QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
    f.edit->setFocus();
    // Sent straight to the editor at (1, 1), not to the inner line edit, to reach the editor's own
    // press handler.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(1, 1), f.edit->mapToGlobal(QPointF(1, 1)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(f.edit, &press);
    QVERIFY(f.edit->keySequence().isEmpty());
    // Applied at once on this path, after the base handler.
    QCOMPARE(f.inner()->placeholderText(), prompt());
    f.other->setFocus();
    // Leaving without typing restores the sequence that the press emptied.
    QTRY_COMPARE(f.sequence(), "Ctrl+N");
}

QTEST_MAIN(TestShortcutEdit)
#include "tst_shortcutedit.moc"
