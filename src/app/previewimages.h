#pragma once

// The images a preview may show: regular local files of bounded size, read
// without ever blocking on a device, a pipe or the network.

#include <QImage>
#include <QString>

// Larger image files are not read at all.
inline constexpr qint64 PREVIEW_IMAGE_MAX_BYTES = 16 * 1024 * 1024;

// The image that `name` (an image source as written in Markdown: a path or a
// "file:" URL) names, or a null image when it names anything but a readable
// regular file of at most PREVIEW_IMAGE_MAX_BYTES bytes holding an image.
// Other schemes (http, data, qrc) give a null image. Safe on any thread.
QImage load_preview_image(const QString &name);
