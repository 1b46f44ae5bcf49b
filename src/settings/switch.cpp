/*
 * Draws a QCheckBox as a pill-shaped switch, colouring it with the theme named by a property on
 * its window. It also builds parentless switches for the settings pages. The theme is read on
 * every paint, so a changed theme shows at the next repaint.
 */
#include "settings/switch.h"

#include "presentation/theme.h"
#include "settings/tables.h"

#include <QPainter>

SettingsSwitch::SettingsSwitch(QWidget *parent) : QCheckBox(parent)
{
    // The fixed width of 48 leaves 2 px on each side of the 44 px track, which starts at x = 2.
    // ui_constant is consteval, so a misspelt name fails to compile.
    setFixedSize(48, settings::ui_constant(u"control_height"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
}

QString SettingsSwitch::_theme_name() const
{
    const QString name = window()->property(THEME_PROPERTY).toString();
    // A window without the property, or with it empty, paints with the "Dark" colours.
    return name.isEmpty() ? QStringLiteral("Dark") : name;
}

QColor SettingsSwitch::_theme_color(const QString &base_color) const
{
    return QColor(theme::theme_colour(_theme_name(), base_color));
}

bool SettingsSwitch::hitButton(const QPoint &position) const
{
    return rect().contains(position);
}

void SettingsSwitch::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(0.45);

    // The track is centred vertically. At a height of 32 its top is (32 − 24) / 2 = 4.
    const QRectF track(2, (height() - TRACK_HEIGHT) / 2.0, TRACK_WIDTH, TRACK_HEIGHT);
    // Both tracks keep 3:1 against the page and against the white thumb;
    // "on" is the accent colour, not another grey.
    QColor track_color = _theme_color(
        QString::fromLatin1(isChecked() ? theme::SWITCH_ON_COLOUR : theme::SWITCH_OFF_COLOUR));
    if (underMouse() && isEnabled()) {
        // Lightening a light track would make it vanish into the page.
        track_color = _theme_name() == QLatin1StringView("Light") ? track_color.darker(108)
                                                                  : track_color.lighter(110);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(track_color);
    painter.drawRoundedRect(track, TRACK_HEIGHT / 2.0, TRACK_HEIGHT / 2.0);

    // The thumb sits 2 px inside the track. Checked, its left edge is 2 + 44 − 20 − 2 = 24;
    // unchecked, 4. At a height of 32 its top is (32 − 20) / 2 = 6.
    const qreal thumb_left =
        isChecked() ? track.left() + track.width() - THUMB_SIZE - 2 : track.left() + 2;
    painter.setBrush(QColor(0xff, 0xff, 0xff));
    painter.drawEllipse(QRectF(thumb_left, (height() - THUMB_SIZE) / 2.0, THUMB_SIZE, THUMB_SIZE));

    if (hasFocus()) {
        painter.setPen(
            QPen(_theme_color(QString::fromLatin1(theme::LINK_COLOUR)), 1, Qt::DashLine));
        painter.setBrush(Qt::NoBrush);
        // The −1 keeps the 1 px dashed focus frame inside the widget's right and bottom edges.
        painter.drawRoundedRect(rect().adjusted(0, 0, -1, -1), 6, 6);
    }
}

namespace settings {

SettingsSwitch *_settings_switch(bool checked, const QString &accessible_name)
{
    // Created without a parent; adding it to a form row gives it one.
    auto *control = new SettingsSwitch;
    control->setChecked(checked);
    control->setAccessibleName(accessible_name);
    control->setToolTip(accessible_name);
    return control;
}

} // namespace settings
