#pragma once

// Measures shared by every row of the settings pages: a fixed-size label on
// the left, an input of the same height on the right.

#include <QString>

class QFormLayout;
class QLabel;
class QWidget;

namespace settings {

// Fixes widget's height at the shared control height; returns widget.
QWidget *_settings_control(QWidget *widget);

template <typename Widget> Widget *_settings_control(Widget *widget)
{
    _settings_control(static_cast<QWidget *>(widget));
    return widget;
}

// The width of every page's label column: the longest label in English or
// Spanish fits on one line at the default font size, so every page starts
// its controls at the same x.
inline constexpr int LABEL_COLUMN_WIDTH = 262;

// A new row label of width by the control height, left-aligned and vertically
// centred; a text longer than the width wraps onto a second line.
QLabel *_settings_label(const QString &text, int width = LABEL_COLUMN_WIDTH);

// A new settings form: the given vertical spacing, horizontal spacing 12,
// and fields that grow unless fixed.
QFormLayout *_settings_form(int vertical_spacing = 12);

} // namespace settings
