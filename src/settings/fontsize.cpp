#include "settings/fontsize.h"

#include <algorithm>

namespace settings {

int font_size_value(const QVariant &value)
{
    // Clamped as a 64-bit number first: a huge size must not wrap around.
    const qlonglong size = value.toLongLong();
    return static_cast<int>(std::clamp<qlonglong>(size, FONT_SIZE_MIN, FONT_SIZE_MAX));
}

} // namespace settings
