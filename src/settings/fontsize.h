#pragma once

#include <QVariant>

namespace settings {

// The editor font sizes offered, in points.
inline constexpr int FONT_SIZE_MIN = 9;
inline constexpr int FONT_SIZE_MAX = 28;

// A given font size as a whole number held within the offered range; a value
// that is no number counts as 0 and so becomes the smallest size.
int font_size_value(const QVariant &value);

} // namespace settings
