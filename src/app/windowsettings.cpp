/*
 * Clamps each side to the screen: 1600x900 in 1280x1024 becomes 1280x900.
 */
#include "app/windowsettings.h"

QSize fit_to_screen(const QSize &size, const QSize &available)
{
    if (!available.isValid() || available.isEmpty())
        return size;
    return size.boundedTo(available);
}
