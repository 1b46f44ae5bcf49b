#include "app/previewimages.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImageReader>
#include <QUrl>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString local_path(const QString &name)
{
    const QUrl url(name);
    if (url.scheme() == QLatin1String("file"))
        return url.toLocalFile();
    if (url.scheme().isEmpty())
        return url.path();
    return QString();
}

// The file's device, inode, size and modification time: a file replaced or
// changed in between is another file.
QString identity_of(const struct stat &info)
{
    return QStringLiteral("%1:%2:%3:%4.%5")
        .arg(info.st_dev)
        .arg(info.st_ino)
        .arg(info.st_size)
        .arg(info.st_mtim.tv_sec)
        .arg(info.st_mtim.tv_nsec);
}

// The whole file, or nothing when it is not a regular file within the limit.
QByteArray read_regular_file(const QString &path)
{
    const QByteArray encoded = QFile::encodeName(path);
    // Non-blocking: opening a named pipe for reading must not wait for a writer.
    const int fd = ::open(encoded.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return QByteArray();
    QByteArray data;
    struct stat info {};
    // The type and size of the file actually opened, not of whatever the path
    // names a moment later.
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
        info.st_size <= PREVIEW_IMAGE_MAX_BYTES) {
        data.resize(static_cast<qsizetype>(info.st_size));
        qsizetype done = 0;
        while (done < data.size()) {
            const ssize_t n =
                ::read(fd, data.data() + done, static_cast<size_t>(data.size() - done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            done += n;
        }
        data.truncate(done);
    }
    ::close(fd);
    return data;
}

} // namespace

QImage load_preview_image(const QString &name)
{
    const QString path = local_path(name);
    if (path.isEmpty())
        return QImage();
    const QByteArray data = read_regular_file(path);
    if (data.isEmpty())
        return QImage();
    return QImage::fromData(data);
}

PreviewImageLoader::PreviewImageLoader(PreviewImageBudget budget) : _budget(budget) {}

QImage PreviewImageLoader::load(const QString &name, QString *file)
{
    if (file)
        file->clear();
    const QString path = local_path(name);
    if (path.isEmpty())
        return QImage();
    QString identity;
    // Opening is cheap; reading and decoding happen once per file.
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd >= 0) {
        struct stat info {};
        if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode))
            identity = identity_of(info);
        ::close(fd);
    }
    if (identity.isEmpty())
        return QImage();
    if (file)
        *file = identity;
    if (const auto known = _by_file.constFind(identity); known != _by_file.constEnd())
        return *known;

    QByteArray data = read_regular_file(path);
    QImage image;
    if (!data.isEmpty()) {
        QBuffer buffer(&data);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        const QSize size = reader.size();
        const qint64 pixels = size.isValid() ? qint64(size.width()) * size.height() : -1;
        const qint64 left = _budget.total_pixels - _pixels_used;
        if (pixels >= 0 && pixels <= _budget.image_pixels && pixels <= left) {
            // A header that understates the image cannot make the decoder
            // take more than the budget allows.
            reader.setAllocationLimit(int(std::max<qint64>(1, (left * 4) >> 20)));
            image = reader.read();
            ++_decoded;
            _pixels_used += image.isNull() ? 0 : qint64(image.width()) * image.height();
        }
    }
    _by_file.insert(identity, image);
    return image;
}
