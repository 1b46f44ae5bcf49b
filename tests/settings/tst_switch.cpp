/*
 * Tests SettingsSwitch, a fixed 48 x 32 checkbox painted as a pill-shaped track with a round white
 * thumb. Widgets are rendered into transparent images, and single pixels are checked for track
 * colour by theme, check state, hover and enabled state, for the geometry of track and thumb, for
 * the dashed focus frame, for the click area and for keyboard toggling. The theme comes from a
 * "scrivelarkTheme" property on an ancestor. A missing, empty, unknown or wrongly cased name falls
 * back to the Dark colours. The dialog test shows that a switch nested in a page reads the
 * dialog's property and repaints when set_theme_name changes it.
 */
#include "settings/settingsdialog.h"
#include "settings/switch.h"
#include "support/dialogargs.h"

#include <QPainter>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

using settings::_settings_switch;

namespace {

QImage render(QWidget *widget)
{
    // Premultiplied ARGB filled with transparent, so any pixel the switch does not paint reads
    // back with alpha 0.
    QImage image(widget->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // Only DrawChildren, without DrawWindowBackground, so no widget background covers the empty
    // margins.
    widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// Colour channels within 2 of each other (antialiasing and opacity round).
bool near(QColor actual, QColor expected, int alpha = 255)
{
    // Alpha is checked against its own argument because disabled pixels are drawn at about 115
    // rather than 255.
    return qAbs(actual.red() - expected.red()) <= 2 &&
           qAbs(actual.green() - expected.green()) <= 2 &&
           qAbs(actual.blue() - expected.blue()) <= 2 && qAbs(actual.alpha() - alpha) <= 2;
}

// top at the given opacity drawn over bottom at the same opacity.
QColor over(QColor top, QColor bottom, double opacity)
{
    // Source-over coverage of two layers at the same opacity; at 0.45 it is 0.45 + 0.2475 =
    // 0.6975, so alpha 178.
    const double alpha = opacity + opacity * (1 - opacity);
    auto channel = [&](int t, int b) {
        // Divided by the combined alpha because QColor holds unpremultiplied channels; white over
        // red 138 gives (114.75 + 34.155) / 0.6975, which is 213.
        return qRound((t * opacity + b * opacity * (1 - opacity)) / alpha);
    };
    return QColor(channel(top.red(), bottom.red()), channel(top.green(), bottom.green()),
                  channel(top.blue(), bottom.blue()), qRound(alpha * 255));
}

QColor pixel(const QImage &image, int x, int y)
{
    return image.pixelColor(x, y);
}

// How many pixels of a row or column of the image are painted at all.
int painted(const QImage &image, bool row, int index)
{
    // With row true it scans row index across the width, otherwise column index down the height,
    // counting pixels whose alpha is above 0.
    int count = 0;
    const int length = row ? image.width() : image.height();
    for (int i = 0; i < length; ++i)
        count += (row ? image.pixelColor(i, index) : image.pixelColor(index, i)).alpha() > 0;
    return count;
}

// Counts Paint events on the filtered widget; returning false lets each paint go ahead.
class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        paints += event->type() == QEvent::Paint;
        return false;
    }
};

} // namespace

class TestSwitch : public QObject {
    Q_OBJECT
private slots:
    void construction();
    void pixels_data();
    void pixels();
    void geometry_data();
    void geometry();
    void focus_frame();
    void hit_area_data();
    void hit_area();
    void keyboard_toggles();
    void dialog_theme_property();
};

void TestSwitch::construction()
{
    // The factory returns an unparented switch, so the unique_ptr owns it; the label goes to
    // accessibleName and toolTip, not to the text.
    std::unique_ptr<SettingsSwitch> control(_settings_switch(false, "Pair brackets"));
    QVERIFY(!control->parent());
    QVERIFY(!control->isChecked());
    QCOMPARE(control->accessibleName(), "Pair brackets");
    QCOMPARE(control->toolTip(), "Pair brackets");
    QVERIFY(control->text().isEmpty());
    // Equal minimum and maximum fix the size, and every pixel coordinate below depends on 48 x 32.
    QCOMPARE(control->minimumSize(), QSize(48, 32));
    QCOMPARE(control->maximumSize(), QSize(48, 32));
    QCOMPARE(control->cursor().shape(), Qt::PointingHandCursor);
    QCOMPARE(control->focusPolicy(), Qt::StrongFocus);

    std::unique_ptr<SettingsSwitch> on(_settings_switch(true, "Confirm"));
    QVERIFY(on->isChecked());
}

void TestSwitch::pixels_data()
{
    QTest::addColumn<QVariant>("theme"); // invalid: no property at all
    QTest::addColumn<bool>("checked");
    QTest::addColumn<bool>("hover");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QColor>("track");

    // The expected track colours per theme, off and on.
    const QColor dark_off("#7a7a7a"), dark_on("#3f7ad6");
    const QColor dracula_off("#7c80a2"), dracula_on("#8a5fd6");
    const QColor light_off("#7a7a74"), light_on("#2f6fd0");

    QTest::newRow("dark off") << QVariant("Dark") << false << false << true << dark_off;
    QTest::newRow("dark on") << QVariant("Dark") << true << false << true << dark_on;
    // Hovering lightens the track by 110 in the dark themes, while Light darkens it by 108.
    QTest::newRow("dark on, hover")
        << QVariant("Dark") << true << true << true << dark_on.lighter(110);
    QTest::newRow("dracula off") << QVariant("Dracula") << false << false << true << dracula_off;
    QTest::newRow("dracula on") << QVariant("Dracula") << true << false << true << dracula_on;
    QTest::newRow("dracula off, hover")
        << QVariant("Dracula") << false << true << true << dracula_off.lighter(110);
    QTest::newRow("dracula on, hover")
        << QVariant("Dracula") << true << true << true << dracula_on.lighter(110);
    QTest::newRow("light off") << QVariant("Light") << false << false << true << light_off;
    QTest::newRow("light on") << QVariant("Light") << true << false << true << light_on;
    QTest::newRow("light off, hover")
        << QVariant("Light") << false << true << true << light_off.darker(108);
    QTest::newRow("light on, hover")
        << QVariant("Light") << true << true << true << light_on.darker(108);
    // Disabled keeps the plain colour, at reduced opacity, and hover has no effect.
    QTest::newRow("disabled") << QVariant("Dracula") << true << false << false << dracula_on;
    QTest::newRow("disabled ignores hover")
        << QVariant("Light") << false << true << false << light_off;
    // Rows from here on all fall back to the Dark colours.
    QTest::newRow("no property") << QVariant() << true << false << true << dark_on;
    QTest::newRow("empty name") << QVariant("") << false << false << true << dark_off;
    QTest::newRow("unknown theme") << QVariant("Solarized") << true << false << true << dark_on;
    // "light" is not "Light", so Dark applies, and with it the Dark hover rule.
    QTest::newRow("name case counts")
        << QVariant("light") << false << true << true << dark_off.lighter(110);
}

void TestSwitch::pixels()
{
    QFETCH(QVariant, theme);
    QFETCH(bool, checked);
    QFETCH(bool, hover);
    QFETCH(bool, enabled);
    QFETCH(QColor, track);

    QWidget window;
    if (theme.isValid())
        window.setProperty("scrivelarkTheme", theme);
    auto *control = new SettingsSwitch(&window);
    control->setChecked(checked);
    control->setEnabled(enabled);
    // Setting the attribute directly marks the switch as hovered without any mouse event.
    control->setAttribute(Qt::WA_UnderMouse, hover);
    const QImage image = render(control);

    // Disabled drawing uses 0.45 opacity: 0.45 × 255 = 114.75, which rounds to 115.
    const int alpha = enabled ? 255 : qRound(0.45 * 255);
    // Track on the side away from the thumb, and the thumb's middle.
    const QPoint track_point = checked ? QPoint(12, 16) : QPoint(36, 16);
    const QPoint thumb_point = checked ? QPoint(34, 16) : QPoint(14, 16);
    QVERIFY2(near(image.pixelColor(track_point), track, alpha),
             qPrintable(image.pixelColor(track_point).name(QColor::HexArgb)));
    // The thumb goes over the track; when disabled, both at the same opacity.
    const QColor thumb = enabled ? QColor(Qt::white) : over(Qt::white, track, 0.45);
    QVERIFY2(near(image.pixelColor(thumb_point), thumb, thumb.alpha()),
             qPrintable(image.pixelColor(thumb_point).name(QColor::HexArgb)));
}

void TestSwitch::geometry_data()
{
    QTest::addColumn<bool>("checked");
    QTest::addColumn<int>("thumb_left");
    // The thumb moves 20 px; within the track (x 2 to 45) it keeps a 2 px margin on each side.
    QTest::newRow("off") << false << 4;
    QTest::newRow("on") << true << 24;
}

void TestSwitch::geometry()
{
    QFETCH(bool, checked);
    QFETCH(int, thumb_left);
    SettingsSwitch control;
    control.setChecked(checked);
    const QImage image = render(&control);
    // No theme property is set, so the Dark colours apply.
    const QColor track = QColor(checked ? "#3f7ad6" : "#7a7a7a");
    // x 18 lies left of the thumb at 24 when on, and x 30 lies right of the thumb at 23 when off.
    const int track_x = checked ? 18 : 30; // on the straight part, clear of the thumb

    // Track: 2, 4, 44 x 24 - nothing painted outside it.
    QVERIFY(near(pixel(image, track_x, 4), track));
    QVERIFY(near(pixel(image, track_x, 27), track));
    // Rows 3 and 28 and columns 1 and 46 lie just outside the track, so they must stay empty.
    QCOMPARE(pixel(image, track_x, 3).alpha(), 0);
    QCOMPARE(pixel(image, track_x, 28).alpha(), 0);
    QCOMPARE(pixel(image, 1, 16).alpha(), 0);
    QCOMPARE(pixel(image, 46, 16).alpha(), 0);
    QVERIFY(pixel(image, 2, 16).alpha() > 200);
    QVERIFY(pixel(image, 45, 16).alpha() > 200);
    // A pill: the corners of the track rectangle stay empty.
    QCOMPARE(pixel(image, 2, 4).alpha(), 0);
    QCOMPARE(pixel(image, 45, 27).alpha(), 0);

    // Thumb: a white circle of diameter 20 at thumb_left, 6.
    QVERIFY(near(pixel(image, thumb_left + 10, 7), Qt::white));
    QVERIFY(near(pixel(image, thumb_left + 10, 24), Qt::white));
    QVERIFY(near(pixel(image, thumb_left + 1, 16), Qt::white));
    QVERIFY(near(pixel(image, thumb_left + 18, 16), Qt::white));
    QVERIFY(near(pixel(image, thumb_left + 10, 5), track));
    QVERIFY(near(pixel(image, thumb_left + 10, 26), track));
    QVERIFY(near(pixel(image, thumb_left - 1, 16), track));
    // No focus frame without focus.
    QCOMPARE(painted(image, true, 0), 0);
    QCOMPARE(painted(image, false, 0), 0);
}

void TestSwitch::focus_frame()
{
    QWidget window;
    window.setProperty("scrivelarkTheme", "Light");
    auto *layout = new QVBoxLayout(&window);
    auto *control = new SettingsSwitch;
    // A second focusable switch to move focus to at the end.
    auto *other = new SettingsSwitch;
    layout->addWidget(control);
    layout->addWidget(other);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // Focus is given with the tab reason, the keyboard case in which the frame is checked.
    control->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(control->hasFocus());
    const QImage image = render(control);

    // A dashed frame around the whole control: painted and empty pixels
    // alternate along its straight edges.
    for (const auto &[row, index] : {std::pair{true, 0}, {true, 31}, {false, 0}, {false, 47}}) {
        const int count = painted(image, row, index);
        QVERIFY2(count > 8 && count < (row ? 36 : 20), qPrintable(QString::number(count)));
    }
    bool frame_colour = false;
    for (int x = 0; x < 48; ++x) {
        const QColor c = pixel(image, x, 0);
        // The Light theme's link blue: the dark themes' light blue vanishes
        // on a light page.
        frame_colour = frame_colour || (c.alpha() > 60 && near(c, QColor("#1f5fbf"), c.alpha()));
    }
    QVERIFY(frame_colour);
    // Rounded with radius 6: the very corner stays empty.
    QCOMPARE(pixel(image, 0, 0).alpha(), 0);
    // Drawn over the track and thumb, which stay as they were.
    QVERIFY(near(pixel(image, 36, 16), QColor("#7a7a74")));
    QVERIFY(near(pixel(image, 14, 16), Qt::white));

    other->setFocus();
    QTRY_VERIFY(!control->hasFocus());
    // Once focus leaves, row 0 is empty again.
    QCOMPARE(painted(render(control), true, 0), 0);
}

void TestSwitch::hit_area_data()
{
    QTest::addColumn<QPoint>("point");
    // Margins and corners outside the track count too: the whole 48 x 32 widget toggles on a
    // click.
    QTest::newRow("left margin") << QPoint(0, 16);
    QTest::newRow("margin next to track") << QPoint(1, 16);
    QTest::newRow("above track") << QPoint(24, 1);
    QTest::newRow("below track") << QPoint(24, 30);
    QTest::newRow("top-left corner") << QPoint(0, 0);
    QTest::newRow("bottom-right corner") << QPoint(47, 31);
    QTest::newRow("thumb") << QPoint(14, 16);
}

void TestSwitch::hit_area()
{
    QFETCH(QPoint, point);
    QWidget window;
    auto *control = new SettingsSwitch(&window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QSignalSpy toggled(control, &QCheckBox::toggled);
    QTest::mouseClick(control, Qt::LeftButton, {}, point);
    QVERIFY(control->isChecked());
    QTest::mouseClick(control, Qt::LeftButton, {}, point);
    QVERIFY(!control->isChecked());
    // Two clicks must emit toggled exactly twice.
    QCOMPARE(toggled.size(), 2);
}

void TestSwitch::keyboard_toggles()
{
    QWidget window;
    auto *control = new SettingsSwitch(&window);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    control->setFocus();
    // Space toggles the focused switch, as for any QCheckBox.
    QTest::keyClick(control, Qt::Key_Space);
    QVERIFY(control->isChecked());
}

void TestSwitch::dialog_theme_property()
{
    testing::DialogArgs args;
    // The dialog's scrivelarkTheme property is taken from this preference.
    args.preferences.theme_name = "Dracula";
    const auto owner = args.make();
    SettingsDialog &dialog = *owner;
    QCOMPARE(dialog.property("scrivelarkTheme").toString(), "Dracula");
    // Used later to check that set_theme_name leaves the dialog's style sheet untouched.
    dialog.setStyleSheet("QDialog { background: #123456; }");

    // A switch deep inside the dialog, as on a page.
    auto *page = new QWidget(&dialog);
    auto *layout = new QVBoxLayout(page);
    auto *control = new SettingsSwitch;
    layout->addWidget(control);
    dialog.layout()->addWidget(page);
    // Even before show, rendering finds the Dracula off colour through the page up to the dialog.
    QVERIFY(near(render(control).pixelColor(36, 16), QColor("#7c80a2")));

    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    PaintCounter counter;
    control->installEventFilter(&counter);
    QCoreApplication::processEvents();
    // Reset after startup paints settle, so only paints caused by the theme change are counted.
    counter.paints = 0;

    dialog.set_theme_name("Light");
    QCOMPARE(dialog.property("scrivelarkTheme").toString(), "Light");
    // Waits for the switch to repaint after the theme change.
    QTRY_VERIFY(counter.paints > 0);
    QVERIFY(near(render(control).pixelColor(36, 16), QColor("#7a7a74")));
    QCOMPARE(dialog.styleSheet(), "QDialog { background: #123456; }");

    // Stored unchecked.
    dialog.set_theme_name("no such theme");
    // The unknown name is kept verbatim, while drawing falls back to Dark.
    QCOMPARE(dialog.property("scrivelarkTheme").toString(), "no such theme");
    QVERIFY(near(render(control).pixelColor(36, 16), QColor("#7a7a7a")));
}

QTEST_MAIN(TestSwitch)
#include "tst_switch.moc"
