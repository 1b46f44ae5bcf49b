#pragma once

// Small rules for the window's size as it is stored and shown.

#include <QSize>

// A window size that fits in a screen's available area (`available`); an
// unknown area (invalid or empty) leaves it as it is.
QSize fit_to_screen(const QSize &size, const QSize &available);
