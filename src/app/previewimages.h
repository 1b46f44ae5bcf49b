#pragma once

// The images a preview may show: regular local files of bounded size, read
// without ever blocking on a device, a pipe or the network.

#include <QHash>
#include <QImage>
#include <QString>

// Larger image files are not read at all.
inline constexpr qint64 PREVIEW_IMAGE_MAX_BYTES = 16 * 1024 * 1024;

// The image that `name` (an image source as written in Markdown: a path or a
// "file:" URL) names, or a null image when it names anything but a readable
// regular file of at most PREVIEW_IMAGE_MAX_BYTES bytes holding an image.
// Other schemes (http, data, qrc) give a null image. Safe on any thread.
QImage load_preview_image(const QString &name);

// What one rendering may decode. An image past either bound shows its
// alternative text: a note that names one large picture many times, or many
// large pictures, must not take gigabytes or hold the preview for seconds.
struct PreviewImageBudget {
    // Pixels of all distinct images of a rendering together (4 bytes each).
    qint64 total_pixels = qint64(64) << 20;
    // Pixels of any one image.
    qint64 image_pixels = qint64(40) << 20;
};

// Loads the images of one rendering: each distinct file (by its identity on
// disk, whatever name leads to it) is read and decoded once, however often it
// is named, and only while the budget lasts. The size is read from the
// image's header before anything is decoded. Used by one thread at a time.
class PreviewImageLoader {
public:
    explicit PreviewImageLoader(PreviewImageBudget budget = {});

    // The image `name` names (as load_preview_image reads it), or a null
    // image when that gives none or the image does not fit the budget.
    // `file` receives the identity of the file read (empty when none was):
    // two names of one file give the same identity and the same image.
    QImage load(const QString &name, QString *file = nullptr);

    // Files decoded so far.
    int decoded() const { return _decoded; }

private:
    PreviewImageBudget _budget;
    qint64 _pixels_used = 0;
    int _decoded = 0;
    QHash<QString, QImage> _by_file;
};
