#include "app/previewimages.h"

#include <QByteArray>
#include <QFile>
#include <QUrl>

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
