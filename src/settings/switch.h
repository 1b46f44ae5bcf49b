#pragma once

#include <QCheckBox>
#include <QColor>

// The dynamic property of the settings window that names the current theme;
// switches read it from their window every time they paint.
inline constexpr char THEME_PROPERTY[] = "scrivelarkTheme";

// Accessible, keyboard-operable switch with an iOS-style pill shape.
class SettingsSwitch : public QCheckBox {
    Q_OBJECT
public:
    static constexpr int TRACK_WIDTH = 44;
    static constexpr int TRACK_HEIGHT = 24;
    static constexpr int THUMB_SIZE = 20;

    explicit SettingsSwitch(QWidget *parent = nullptr);

    // The current theme's colour for a colour token of the dark style sheet.
    QColor _theme_color(const QString &base_color) const;

protected:
    // The whole control is the click target, not only the thumb.
    bool hitButton(const QPoint &position) const override;
    void paintEvent(QPaintEvent *event) override;

private:
    QString _theme_name() const;
};

namespace settings {

// A new switch without parent in the given state, with accessible_name as
// its accessible name and tool tip.
SettingsSwitch *_settings_switch(bool checked, const QString &accessible_name);

} // namespace settings
