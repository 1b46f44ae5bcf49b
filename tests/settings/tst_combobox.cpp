/*
 * Tests SettingsComboBox, whose own popup opens in place of Qt's list: a frameless QFrame named
 * "settingsComboPopup" holding a QListWidget named "settingsComboList". The pure helpers
 * combo_popup_height and combo_popup_position are checked row by row against a fixed 800 by 600
 * area. The live slots build a Fixture window, open the popup and check its size, position, reuse
 * and style sheet. record_signals logs what the combo emits while keys move the list row, Return
 * or a click commits and Escape closes. A handler of activated that throws must end in a warning
 * shown through ScriptedDialogs.
 */
#include "settings/combobox.h"
#include "support/scripteddialogs.h"

#include <QFrame>
#include <QLineEdit>
#include <QListWidget>
#include <QScreen>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>
#include <stdexcept>

using settings::combo_popup_height;
using settings::combo_popup_position;

namespace {

// A shown, active window holding one combo box (with the given items) and a
// second focusable widget.
struct Fixture {
    // The window owns the layout and, once they are added, both widgets; the unique_ptr deletes
    // them all at the end of a test.
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    SettingsComboBox *combo = new SettingsComboBox;
    QLineEdit *other = new QLineEdit;

    explicit Fixture(const QStringList &items, QPoint position = QPoint(100, 100))
    {
        auto *layout = new QVBoxLayout(window.get());
        layout->addWidget(other);
        layout->addWidget(combo);
        // Each item carries "<text>-data" as its data, so tests can check that currentData follows
        // the chosen index.
        for (const QString &item : items)
            combo->addItem(item, item + "-data");
        window->move(position);
        window->resize(300, 120);
        window->show();
    }
    QFrame *popup() const { return window->findChild<QFrame *>("settingsComboPopup"); }
    QListWidget *list() const { return window->findChild<QListWidget *>("settingsComboList"); }
    // popup() is null before the first showPopup, so the null check must come first.
    bool popup_open() const { return popup() && !popup()->isHidden(); }
    // The row height the popup is expected to use: font height plus 16 pixels.
    int row_height() const { return combo->fontMetrics().height() + 16; }
    // The list's top plus bottom contents margins, which the popup adds to its height.
    int list_margins() const
    {
        const QMargins m = list()->contentsMargins();
        return m.top() + m.bottom();
    }
};

// Records the combo's signals by name, in emission order.
QStringList *record_signals(SettingsComboBox *combo, QObject *context)
{
    // The log lives on the heap until context is destroyed. The connections use context too, so
    // nothing writes to the log after it is deleted.
    auto *log = new QStringList;
    QObject::connect(context, &QObject::destroyed, [log] { delete log; });
    QObject::connect(combo, &QComboBox::currentIndexChanged, context,
                     [log](int i) { log->append(QString("index %1").arg(i)); });
    QObject::connect(combo, &QComboBox::currentTextChanged, context,
                     [log](const QString &t) { log->append("text " + t); });
    QObject::connect(combo, &QComboBox::activated, context,
                     [log](int i) { log->append(QString("activated %1").arg(i)); });
    QObject::connect(combo, &QComboBox::textActivated, context,
                     [log](const QString &) { log->append("textActivated"); });
    QObject::connect(combo, &QComboBox::highlighted, context,
                     [log](int) { log->append("highlighted"); });
    QObject::connect(combo, &QComboBox::textHighlighted, context,
                     [log](const QString &) { log->append("textHighlighted"); });
    // The caller reads the log until the context object dies and must not delete it.
    return log;
}

// Builds "Item 0" to "Item n-1".
QStringList items(int n)
{
    QStringList list;
    for (int i = 0; i < n; ++i)
        list.append(QString("Item %1").arg(i));
    return list;
}

} // namespace

class TestComboBox : public QObject {
    Q_OBJECT
private slots:
    void popup_height_data();
    void popup_height();
    void popup_position_data();
    void popup_position();
    void live_popup_size_data();
    void live_popup_size();
    void opens_above_near_screen_bottom();
    void popup_is_built_once_and_follows_style_sheet();
    void choosing_data();
    void choosing();
    void keys_move_only_the_list();
    void escape_keeps_index();
    void empty_combo();
    void click_chooses_row();
    void failing_choice_is_reported();
};

void TestComboBox::popup_height_data()
{
    QTest::addColumn<int>("row_height");
    QTest::addColumn<int>("item_count");
    QTest::addColumn<int>("margins");
    QTest::addColumn<int>("height");
    // The rows follow this rule: rows = max(1, min(count, max(1, max(row, 220 - margins) / row)))
    // and height = row * rows + margins. With no items, one empty row still shows.
    QTest::newRow("no items") << 32 << 0 << 0 << 32;
    QTest::newRow("no items, margins") << 32 << 0 << 2 << 34;
    QTest::newRow("three") << 32 << 3 << 0 << 96;
    QTest::newRow("six fill the limit") << 32 << 6 << 0 << 192;
    QTest::newRow("seven scroll") << 32 << 7 << 0 << 192;
    // Here 216 / 36 allows 6 rows: 6 * 36 + 4 = 220. With 6 pixels of margins, 214 / 36 allows
    // only 5, giving 186.
    QTest::newRow("margins count against the limit") << 36 << 7 << 4 << 220;
    QTest::newRow("margins push a row out") << 36 << 7 << 6 << 186;
    // A row taller than 220 still shows once: max(240, 220) / 240 = 1.
    QTest::newRow("row taller than the limit") << 240 << 5 << 0 << 240;
    QTest::newRow("row fills limit minus margins") << 218 << 3 << 2 << 220;
}

void TestComboBox::popup_height()
{
    QFETCH(int, row_height);
    QFETCH(int, item_count);
    QFETCH(int, margins);
    QFETCH(int, height);
    QCOMPARE(combo_popup_height(row_height, item_count, margins), height);
}

void TestComboBox::popup_position_data()
{
    QTest::addColumn<QPoint>("below");
    QTest::addColumn<int>("control_top");
    QTest::addColumn<int>("popup_height");
    QTest::addColumn<int>("control_width");
    QTest::addColumn<bool>("on_screen");
    QTest::addColumn<QPoint>("expected");
    // The available area is 0,0 800 x 600: bottom() is 599, right() is 799.
    QTest::newRow("fits below") << QPoint(100, 132) << 100 << 96 << 200 << true << QPoint(100, 132);
    // The popup stays below while it ends before the area's last row. With height 99, 500 + 99 - 1
    // = 598 stays below; height 100 reaches 599 and flips above, to 468 - 100 = 368.
    QTest::newRow("ends one row above the last")
        << QPoint(100, 500) << 468 << 99 << 200 << true << QPoint(100, 500);
    QTest::newRow("ends on the last row goes above")
        << QPoint(100, 500) << 468 << 100 << 200 << true << QPoint(100, 368);
    QTest::newRow("no room below goes above")
        << QPoint(100, 560) << 528 << 192 << 200 << true << QPoint(100, 336);
    QTest::newRow("fits neither way stays below")
        << QPoint(100, 232) << 200 << 400 << 200 << true << QPoint(100, 232);
    // Going above needs control_top - height to stay inside the area. 220 - 220 = 0 fits; 219 -
    // 220 = -1 does not, and then the popup stays below even though it runs off the bottom.
    QTest::newRow("exactly fits above")
        << QPoint(100, 400) << 220 << 220 << 200 << true << QPoint(100, 0);
    QTest::newRow("one row short above")
        << QPoint(100, 400) << 219 << 220 << 200 << true << QPoint(100, 400);
    // Horizontally the popup, as wide as the control, is pulled back inside: 800 - 200 = 600. When
    // it is wider than the area, it starts at the left edge.
    QTest::newRow("right edge kept inside")
        << QPoint(700, 132) << 100 << 96 << 200 << true << QPoint(600, 132);
    QTest::newRow("left of the area")
        << QPoint(-50, 132) << 100 << 96 << 200 << true << QPoint(0, 132);
    QTest::newRow("wider than the area")
        << QPoint(300, 132) << 100 << 96 << 900 << true << QPoint(0, 132);
    // Without an area the point passes through unchanged.
    QTest::newRow("on no screen") << QPoint(900, 700) << 668 << 96 << 200 << false
                                  << QPoint(900, 700);
}

void TestComboBox::popup_position()
{
    QFETCH(QPoint, below);
    QFETCH(int, control_top);
    QFETCH(int, popup_height);
    QFETCH(int, control_width);
    QFETCH(bool, on_screen);
    QFETCH(QPoint, expected);
    const std::optional<QRect> area =
        on_screen ? std::optional<QRect>(QRect(0, 0, 800, 600)) : std::nullopt;
    QCOMPARE(combo_popup_position(below, control_top, popup_height, control_width, area), expected);
}

void TestComboBox::live_popup_size_data()
{
    QTest::addColumn<int>("item_count");
    QTest::addColumn<int>("point_size");
    QTest::newRow("0 items") << 0 << 10;
    QTest::newRow("3 items") << 3 << 10;
    QTest::newRow("7 items") << 7 << 10;
    QTest::newRow("7 items, large font") << 7 << 30;
    QTest::newRow("3 items, huge font") << 3 << 150;
}

void TestComboBox::live_popup_size()
{
    QFETCH(int, item_count);
    QFETCH(int, point_size);
    Fixture f(items(item_count));
    QFont font = f.combo->font();
    font.setPointSize(point_size);
    f.combo->setFont(font);
    f.combo->showPopup();
    QVERIFY(f.popup_open());

    const int r = f.row_height();
    const int m = f.list_margins();
    // Mirrors the height rule of popup_height with the live row height and margins.
    const int limit = std::max(1, std::max(r, 220 - m) / r);
    const int rows = std::max(1, std::min(item_count, limit));
    // The popup is exactly as wide as the combo and as tall as the list inside it.
    QCOMPARE(f.popup()->size(), QSize(f.combo->width(), r * rows + m));
    QCOMPARE(f.list()->height(), r * rows + m);
    QCOMPARE(f.list()->count(), item_count);
    // Directly under the control's bottom-left corner.
    QCOMPARE(f.popup()->pos(), f.combo->mapToGlobal(QPoint(0, f.combo->height())));
    for (int i = 0; i < item_count; ++i) {
        QCOMPARE(f.list()->item(i)->text(), f.combo->itemText(i));
        // Qt::UserRole holds each row's combo index.
        QCOMPARE(f.list()->item(i)->data(Qt::UserRole).toInt(), i);
        QCOMPARE(f.list()->item(i)->sizeHint(), QSize(f.combo->width(), r));
    }
    // Qt's own list never opens.
    QVERIFY(f.combo->view()->window()->isHidden());
}

void TestComboBox::opens_above_near_screen_bottom()
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    Fixture f(items(3));
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    // Put the combo's bottom edge a few pixels above the area's last row.
    const int combo_bottom = f.combo->mapToGlobal(QPoint(0, f.combo->height())).y();
    // Moves the window so the combo's bottom sits 5 pixels above the area's last row and its right
    // part runs past the area's right edge. The popup then has to open above and be pulled left.
    f.window->move(area.right() - 100, f.window->y() + area.bottom() - 5 - combo_bottom);
    // Window moves reach the screen asynchronously, so the position is polled.
    QTRY_COMPARE(f.combo->mapToGlobal(QPoint(0, f.combo->height())).y(), area.bottom() - 5);

    f.combo->showPopup();
    const int h = f.popup()->height();
    const QPoint top_left = f.combo->mapToGlobal(QPoint(0, 0));
    // The popup sits above the control's top edge, with its right edge on the area's right: x =
    // right - width + 1.
    QCOMPARE(f.popup()->pos(), QPoint(area.right() - f.combo->width() + 1, top_left.y() - h));
}

void TestComboBox::popup_is_built_once_and_follows_style_sheet()
{
    Fixture f(items(2));
    f.combo->hidePopup(); // before the first opening: nothing to hide
    QVERIFY(!f.popup());

    f.window->setStyleSheet("QListWidget#settingsComboList { color: #123456; }");
    f.combo->showPopup();
    QFrame *popup = f.popup();
    // The popup is a child of the window, so findChild reaches it and the window deletes it.
    QCOMPARE(popup->parentWidget(), f.window.get());
    QVERIFY(popup->windowFlags().testFlags(Qt::Popup | Qt::FramelessWindowHint |
                                           Qt::NoDropShadowWindowHint));
    // The popup holds a copy of the window's sheet, taken at opening.
    QCOMPARE(popup->styleSheet(), f.window->styleSheet());
    f.combo->hidePopup();
    QVERIFY(!f.popup_open());

    f.window->setStyleSheet("QListWidget#settingsComboList { color: #654321; }");
    f.combo->showPopup();
    // Opening again reuses the same frame and refreshes its copy, so the new text colour reaches
    // the list.
    QCOMPARE(f.popup(), popup);
    QCOMPARE(f.window->findChildren<QFrame *>("settingsComboPopup").size(), 1);
    QCOMPARE(popup->styleSheet(), f.window->styleSheet());
    QCOMPARE(f.list()->palette().color(QPalette::Text), QColor("#654321"));
}

void TestComboBox::choosing_data()
{
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("key"); // the key pressed before Return, or 0
    QTest::addColumn<QStringList>("emitted");
    QTest::addColumn<int>("index");
    QTest::newRow("current row again")
        << QStringList{"A", "B", "C"} << 1 << 0 << QStringList{"activated 1"} << 1;
    QTest::newRow("next row") << QStringList{"A", "B", "C"} << 1 << int(Qt::Key_Down)
                              << QStringList{"index 2", "text C", "activated 2"} << 2;
    QTest::newRow("home") << QStringList{"A", "B", "C"} << 2 << int(Qt::Key_Home)
                          << QStringList{"index 0", "text A", "activated 0"} << 0;
}

void TestComboBox::choosing()
{
    QFETCH(QStringList, entries);
    QFETCH(int, start);
    QFETCH(int, key);
    QFETCH(QStringList, emitted);
    QFETCH(int, index);
    Fixture f(entries);
    // Key clicks need an active window.
    QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
    // The index is set before recording starts, so its signals stay out of the log.
    f.combo->setCurrentIndex(start);
    QStringList *log = record_signals(f.combo, f.window.get());

    f.combo->showPopup();
    // Focus moves to the list only after the popup is shown.
    QTRY_VERIFY(f.list()->hasFocus());
    if (key)
        QTest::keyClick(f.list(), Qt::Key(key));
    QTest::keyClick(f.list(), Qt::Key_Return);

    QCOMPARE(*log, emitted);
    QCOMPARE(f.combo->currentIndex(), index);
    QCOMPARE(f.combo->currentData().toString(), entries[index] + "-data");
    QVERIFY(!f.popup_open());
    // Closing hands focus back to the combo.
    QTRY_VERIFY(f.combo->hasFocus());
}

void TestComboBox::keys_move_only_the_list()
{
    Fixture f(items(10));
    QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
    f.combo->setCurrentIndex(8);
    QStringList *log = record_signals(f.combo, f.window.get());
    f.combo->showPopup();
    QCOMPARE(f.list()->currentRow(), 8);
    // The current row is scrolled into view when the popup opens.
    QVERIFY(f.list()->viewport()->rect().intersects(f.list()->visualItemRect(f.list()->item(8))));

    QTest::keyClick(f.list(), Qt::Key_Up);
    QTest::keyClick(f.list(), Qt::Key_End);
    QTest::keyClick(f.list(), Qt::Key_PageUp);
    // Up, End and PageUp leave the row somewhere below 9; the exact row depends on the page size.
    QVERIFY(f.list()->currentRow() < 9);
    // Moving through the list emits nothing and leaves the index and the popup as they were.
    QVERIFY(log->isEmpty());
    QCOMPARE(f.combo->currentIndex(), 8);
    QVERIFY(f.popup_open());
}

void TestComboBox::escape_keeps_index()
{
    Fixture f(items(3));
    QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
    f.combo->setCurrentIndex(0);
    QStringList *log = record_signals(f.combo, f.window.get());
    f.combo->showPopup();
    QTest::keyClick(f.list(), Qt::Key_Down);
    // Escape closes without committing the row that Down moved to.
    QTest::keyClick(f.list(), Qt::Key_Escape);
    QVERIFY(!f.popup_open());
    QCOMPARE(f.combo->currentIndex(), 0);
    QVERIFY(log->isEmpty());
    QTRY_VERIFY(f.combo->hasFocus());
}

void TestComboBox::empty_combo()
{
    Fixture f({});
    QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
    QStringList *log = record_signals(f.combo, f.window.get());
    f.combo->showPopup();
    QCOMPARE(f.list()->count(), 0);
    // No row is current, so Return and Enter have nothing to commit and leave the popup open;
    // Escape still closes it.
    QCOMPARE(f.list()->currentRow(), -1);
    QTest::keyClick(f.list(), Qt::Key_Return);
    QTest::keyClick(f.list(), Qt::Key_Enter);
    QVERIFY(f.popup_open());
    QVERIFY(log->isEmpty());
    QTest::keyClick(f.list(), Qt::Key_Escape);
    QVERIFY(!f.popup_open());
}

void TestComboBox::click_chooses_row()
{
    Fixture f({"A", "B", "C"});
    QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
    QStringList *log = record_signals(f.combo, f.window.get());
    // Opening through the control itself, as a user would.
    QTest::mouseClick(f.combo, Qt::LeftButton);
    QTRY_VERIFY(f.popup_open());
    // Row geometry is only known once the popup is on screen.
    QVERIFY(QTest::qWaitForWindowExposed(f.popup()));
    const QRect row = f.list()->visualItemRect(f.list()->item(2));
    // visualItemRect is in viewport coordinates, so the click goes to the viewport.
    QTest::mouseClick(f.list()->viewport(), Qt::LeftButton, {}, row.center());
    // A click commits like Return: the same signals in the same order.
    QCOMPARE(*log, QStringList({"index 2", "text C", "activated 2"}));
    QVERIFY(!f.popup_open());
}

// A receiver of the choice that fails: the user is told over the combo, the
// popup is closed and the index stays chosen.
void TestComboBox::failing_choice_is_reported()
{
    Fixture f({"A", "B", "C"});
    QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
    QObject::connect(f.combo, &QComboBox::activated, f.window.get(),
                     [](int) { throw std::runtime_error("theme not applied"); });
    test_support::ScriptedDialogs recorder;
    // The warning is expected before the choice that raises it.
    recorder.expect_warning();
    f.combo->showPopup();
    QTRY_VERIFY(f.list()->hasFocus());
    QTest::keyClick(f.list(), Qt::Key_End);
    QTest::keyClick(f.list(), Qt::Key_Return);
    QCOMPARE(recorder.count(test_support::ScriptedDialogs::Kind::Warning), 1);
    QCOMPARE(recorder.calls[0].text, "theme not applied");
    QCOMPARE(recorder.calls[0].parent, f.combo);
    QVERIFY(!f.popup_open());
    // activated follows the index change, so the failure leaves index 2 in place.
    QCOMPARE(f.combo->currentIndex(), 2);
}

QTEST_MAIN(TestComboBox)
#include "tst_combobox.moc"
