#include "editing/spellwordlist.h"

#include "common/errors.h"
#include "common/text.h"
#include "editing/spellwordmap.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <simdjson.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace spell {

namespace {

QString &folder_override()
{
    static QString folder;
    return folder;
}

QString quoted(const QString &path)
{
    return QStringLiteral("'") + QDir::toNativeSeparators(path) + QStringLiteral("'");
}

QByteArray read_all(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FileSystemError(file.errorString() + QStringLiteral(": ") + quoted(path));
    QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw FileSystemError(file.errorString() + QStringLiteral(": ") + quoted(path));
    return data;
}

[[noreturn]] void not_gzip(const QString &path, const char *why)
{
    throw InvalidValueError(QStringLiteral("Not a gzip-compressed word list: ") + quoted(path) +
                            QStringLiteral(" (") + QString::fromUtf8(why ? why : "unknown error") +
                            QStringLiteral(")"));
}

} // namespace

std::string inflate_gzip_file(const QString &path)
{
    const QByteArray packed = read_all(path);
    if (packed.size() < 18 || quint8(packed[0]) != 0x1f || quint8(packed[1]) != 0x8b)
        not_gzip(path, "not a gzip file");

    // The trailer holds the size of the last member modulo 2^32: a good first
    // guess, bounded by what deflate can reach (about 1:1032) for damaged files.
    std::uint32_t hint = 0;
    std::memcpy(&hint, packed.constData() + packed.size() - 4, 4);
    const std::size_t reachable = std::size_t(packed.size()) * 1040;
    std::size_t capacity = std::max<std::size_t>(std::min<std::size_t>(hint, reachable), 4096);
    std::string out;
    out.resize(capacity + simdjson::SIMDJSON_PADDING);

    z_stream z{};
    if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK)
        not_gzip(path, z.msg);
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(packed.constData()));
    z.avail_in = uInt(packed.size());
    std::size_t used = 0;
    for (;;) {
        if (used == capacity) {
            capacity *= 2;
            out.resize(capacity + simdjson::SIMDJSON_PADDING);
        }
        const std::size_t room = std::min<std::size_t>(capacity - used, 1u << 30);
        z.next_out = reinterpret_cast<Bytef *>(out.data() + used);
        z.avail_out = uInt(room);
        const int status = inflate(&z, Z_NO_FLUSH);
        used += room - z.avail_out;
        if (status == Z_STREAM_END) {
            if (z.avail_in == 0)
                break;
            // Another gzip member follows.
            if (inflateReset(&z) != Z_OK) {
                inflateEnd(&z);
                not_gzip(path, z.msg);
            }
            continue;
        }
        if (status == Z_BUF_ERROR && z.avail_out > 0) {
            inflateEnd(&z);
            not_gzip(path, "unexpected end of data");
        }
        if (status != Z_OK && status != Z_BUF_ERROR) {
            const QByteArray why = z.msg ? QByteArray(z.msg) : QByteArray("corrupt data");
            inflateEnd(&z);
            not_gzip(path, why.constData());
        }
    }
    inflateEnd(&z);
    out.resize(used); // the capacity past the end stays: the JSON reader's padding
    return out;
}

void read_word_list(const QString &path, WordCounts &counts)
{
    std::string json = inflate_gzip_file(path);
    if (json.capacity() < json.size() + simdjson::SIMDJSON_PADDING)
        json.reserve(json.size() + simdjson::SIMDJSON_PADDING);

    auto fail = [&](simdjson::error_code error) {
        throw InvalidValueError(QStringLiteral("Not a JSON object of word counts: ") +
                                quoted(path) + QStringLiteral(" (") +
                                QString::fromUtf8(simdjson::error_message(error)) +
                                QStringLiteral(")"));
    };

    // The DOM parser picks the fastest kernel for this processor at run time.
    simdjson::dom::parser parser;
    simdjson::dom::element root;
    if (auto error = parser.parse(json.data(), json.size(), false).get(root))
        fail(error);
    simdjson::dom::object object;
    if (auto error = root.get_object().get(object))
        fail(error);
    counts.reserve(counts.size() + object.size(), json.size() / 2);
    for (const auto field : object) {
        std::int64_t count = 0;
        if (auto error = field.value.get_int64().get(count))
            fail(error);
        counts.set(field.key, count);
    }
}

QStringList word_list_folders()
{
    if (!folder_override().isEmpty())
        return {folder_override()};
    QStringList folders = QStandardPaths::locateAll(QStandardPaths::GenericDataLocation,
                                                    QStringLiteral("scrivelark/dictionaries"),
                                                    QStandardPaths::LocateDirectory);
    if (QCoreApplication::instance())
        folders << QDir::cleanPath(QCoreApplication::applicationDirPath() +
                                   QStringLiteral("/../share/scrivelark/dictionaries"));
    folders << QStringLiteral(SCRIVELARK_DICTIONARY_SOURCE_DIR);
    folders.removeDuplicates();
    return folders;
}

void set_word_list_folder(const QString &folder)
{
    folder_override() = folder;
}

QString word_list_path(const QString &code)
{
    const QString name = text::lower(code) + QStringLiteral(".json.gz");
    for (const QString &folder : word_list_folders()) {
        const QString path = QDir(folder).filePath(name);
        if (QFileInfo(path).isFile())
            return path;
    }
    return {};
}

} // namespace spell
