/*
 * Turns a language's gzip-compressed JSON word list into a WordCounts map. inflate_gzip_file reads
 * the file whole and decompresses every gzip member into one buffer under a size limit.
 * read_word_list hands that buffer to an empty map with adopt_text, so CountsReader can pass most
 * keys as views into it and bulk_set stores them by offset instead of copying. read_word_counts
 * reserves the table first and calls finish_bulk whether reading succeeds or throws. The folder
 * helpers share one static override that, when set, replaces the default search.
 */
#include "editing/spellwordlist.h"

#include "common/errors.h"
#include "common/text.h"
#include "editing/spellwordmap.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <unicode/utf8.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace spell {

namespace {

// A function-local static, built on first use; an empty value means no override is set.
QString &folder_override()
{
    static QString folder;
    return folder;
}

BulkVector<char> read_all(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FileSystemError(file.errorString() + QStringLiteral(": ") + quoted_path(path));
    // Sized from the reported file size before reading; a negative size becomes zero. A read that
    // returns fewer bytes than that size throws instead of returning a partial buffer.
    BulkVector<char> data(std::size_t(std::max<qint64>(file.size(), 0)));
    const qint64 got = file.read(data.data(), qint64(data.size()));
    if (got != qint64(data.size()) || file.error() != QFileDevice::NoError)
        throw FileSystemError(file.errorString() + QStringLiteral(": ") + quoted_path(path));
    return data;
}

[[noreturn]] void not_gzip(const QString &path, const char *why)
{
    throw InvalidValueError(QStringLiteral("Not a gzip-compressed word list: ") +
                            quoted_path(path) + QStringLiteral(" (") +
                            QString::fromUtf8(why ? why : "unknown error") + QStringLiteral(")"));
}

[[noreturn]] void too_large(const QString &path, std::size_t limit)
{
    throw InvalidValueError(QStringLiteral("Word list too large: ") + quoted_path(path) +
                            QStringLiteral(" expands to more than %1 MB").arg(limit >> 20));
}

} // namespace

BulkVector<char> inflate_gzip_file(const QString &path, std::size_t limit)
{
    const BulkVector<char> packed = read_all(path);
    // 18 bytes is the smallest a gzip stream can be: a 10-byte header plus the 8-byte trailer. The
    // first two bytes must be the gzip magic 0x1f 0x8b.
    if (packed.size() < 18 || quint8(packed[0]) != 0x1f || quint8(packed[1]) != 0x8b)
        not_gzip(path, "not a gzip file");

    // The trailer holds the size of the last member modulo 2^32: a good first
    // guess, bounded by what deflate can reach (about 1:1032) for damaged files.
    std::uint32_t hint = 0;
    // The last 4 bytes are the length field of the final member's trailer.
    std::memcpy(&hint, packed.data() + packed.size() - 4, 4);
    const std::size_t reachable = packed.size() * 1040;
    // One byte past the limit tells a list that is too large from one that just fits.
    std::size_t capacity = std::min<std::size_t>(
        std::max<std::size_t>(std::min<std::size_t>(hint, reachable), 4096), limit + 1);
    // Example: a 1,000-byte file whose trailer says 5,000 gets 5,000 bytes. A trailer saying 0
    // still gets the 4,096 minimum, and a trailer claiming 5 GB is cut to 1,040,000.
    BulkVector<char> out(capacity);

    z_stream z{};
    // 16 + MAX_WBITS makes zlib expect a gzip header and trailer instead of a raw zlib stream.
    // Every error path below calls inflateEnd before throwing, so the stream's state is released.
    if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK)
        not_gzip(path, z.msg);
    // zlib's input pointer is non-const, hence the cast; inflate only reads through it. The whole
    // file is given as input in one go.
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(packed.data()));
    z.avail_in = uInt(packed.size());
    std::size_t used = 0;
    for (;;) {
        // Doubles the buffer when it is full, but never beyond limit + 1. Once used exceeds limit
        // the loop throws, so the buffer stays bounded.
        if (used == out.size())
            out.resize(std::min(out.size() * 2, limit + 1));
        // avail_out is a uInt, so at most 1 GiB is offered per call.
        const std::size_t room = std::min<std::size_t>(out.size() - used, 1u << 30);
        z.next_out = reinterpret_cast<Bytef *>(out.data() + used);
        z.avail_out = uInt(room);
        const int status = inflate(&z, Z_NO_FLUSH);
        // room minus what is left in avail_out is what this call wrote.
        used += room - z.avail_out;
        if (used > limit) {
            inflateEnd(&z);
            too_large(path, limit);
        }
        // Z_STREAM_END ends one member. Input left over means concatenated members, which
        // inflateReset lets the loop decode into the same buffer.
        if (status == Z_STREAM_END) {
            if (z.avail_in == 0)
                break;
            // Another gzip member follows.
            if (inflateReset(&z) != Z_OK) {
                inflateEnd(&z);
                not_gzip(path, "bad member");
            }
            continue;
        }
        // Z_BUF_ERROR with output room still free means inflate could not progress because the
        // input ran out mid-stream. With no room left it only means the buffer is full, and the
        // next pass grows it.
        if (status == Z_BUF_ERROR && z.avail_out > 0) {
            inflateEnd(&z);
            not_gzip(path, "unexpected end of data");
        }
        // Any other status reports zlib's message, copied before the stream is ended.
        if (status != Z_OK && status != Z_BUF_ERROR) {
            const QByteArray why = z.msg ? QByteArray(z.msg) : QByteArray("corrupt data");
            inflateEnd(&z);
            not_gzip(path, why.constData());
        }
    }
    inflateEnd(&z);
    // Trims to the decompressed length; an empty gzip file yields an empty buffer.
    out.resize(used);
    return out;
}

namespace {

// A strict reader for the one JSON shape a list has: an object of integer
// counts. Keys without escapes are handed over in place, without a copy.
class CountsReader {
public:
    // Holds references to counts and source, so the reader must not outlive them; _p only moves
    // forward from _begin towards _end.
    CountsReader(const char *json, std::size_t size, WordCounts &counts, const QString &source)
        : _begin(json), _p(json), _end(json + size), _counts(counts), _source(source)
    {
    }

    // Accepts only {} or {"key": integer, ...} with JSON whitespace between tokens. A trailing
    // comma fails in string(), because after a comma the next token must be a quote.
    void read()
    {
        space();
        expect('{');
        space();
        if (peek() == '}') {
            ++_p;
        } else {
            for (;;) {
                // The view may point into _scratch, which the next escaped key overwrites, so
                // bulk_set must store the word before another key is read.
                const std::string_view word = string();
                space();
                expect(':');
                space();
                _counts.bulk_set(word, integer());
                space();
                if (peek() == ',') {
                    ++_p;
                    space();
                    continue;
                }
                expect('}');
                break;
            }
        }
        space();
        // Whitespace after the closing brace is allowed; anything else fails.
        if (_p != _end)
            fail("text after the object");
    }

private:
    [[noreturn]] void fail(const char *why)
    {
        throw InvalidValueError(QStringLiteral("Not a JSON object of word counts: ") +
                                quoted_path(_source) + QStringLiteral(" (") +
                                QString::fromUtf8(why) + QStringLiteral(" at byte ") +
                                QString::number(_p - _begin) + QStringLiteral(")"));
    }
    // Returns '\0' at the end so callers can compare a character without their own bounds check.
    char peek() const { return _p < _end ? *_p : '\0'; }
    void expect(char c)
    {
        if (_p >= _end || *_p != c)
            fail(c == '{' ? "not an object" : "unexpected character");
        ++_p;
    }
    void space()
    {
        while (_p < _end && (*_p == ' ' || *_p == '\n' || *_p == '\r' || *_p == '\t'))
            ++_p;
    }

    // Unescaped keys come back as a view into the input with no copy. The first backslash hands
    // over to escaped(), which rebuilds the key in _scratch.
    std::string_view string()
    {
        if (peek() != '"')
            fail("a key must be a string");
        const char *start = ++_p;
        while (_p < _end) {
            const auto c = static_cast<unsigned char>(*_p);
            if (c == '"')
                return {start, std::size_t(_p++ - start)};
            if (c == '\\')
                return escaped(start);
            if (c < 0x20)
                fail("control character in a string");
            if (c < 0x80)
                ++_p;
            else
                code_point();
        }
        fail("unterminated string");
    }

    // Past one well-formed UTF-8 sequence. Outside strings any byte above
    // ASCII is a syntax error, so checking the strings checks the whole text.
    void code_point()
    {
        const auto *bytes = reinterpret_cast<const std::uint8_t *>(_p);
        // Two-byte letters (Cyrillic, Arabic, accented Latin) make up most lists.
        if (_end - _p >= 2 && bytes[0] >= 0xc2 && bytes[0] <= 0xdf && (bytes[1] & 0xc0) == 0x80) {
            _p += 2;
            return;
        }
        // Everything else goes to ICU's U8_NEXT. It reads one sequence bounded by the bytes left,
        // sets length to its size, and gives a negative code point for malformed or truncated
        // input.
        std::ptrdiff_t length = 0;
        UChar32 c;
        U8_NEXT(bytes, length, _end - _p, c);
        if (c < 0)
            throw InvalidValueError(QStringLiteral("Not a JSON object of word counts: ") +
                                    quoted_path(_source) + QStringLiteral(" (not UTF-8)"));
        _p += length;
    }

    // Continues a key after its first backslash, copying the earlier part and each decoded piece
    // into _scratch. The returned view stays valid only until the next escaped key.
    std::string_view escaped(const char *start)
    {
        _scratch.assign(start, std::size_t(_p - start));
        while (_p < _end) {
            const auto c = static_cast<unsigned char>(*_p);
            // Non-ASCII bytes are validated and copied whole, one sequence at a time.
            if (c >= 0x80) {
                const char *from = _p;
                code_point();
                _scratch.append(from, std::size_t(_p - from));
                continue;
            }
            ++_p;
            if (c == '"')
                return _scratch;
            if (c < 0x20)
                fail("control character in a string");
            if (c != '\\') {
                _scratch.push_back(char(c));
                continue;
            }
            // A backslash as the last byte leaves the loop and fails as an unterminated string.
            if (_p >= _end)
                break;
            switch (*_p++) {
            case '"':
                _scratch.push_back('"');
                break;
            case '\\':
                _scratch.push_back('\\');
                break;
            case '/':
                _scratch.push_back('/');
                break;
            case 'b':
                _scratch.push_back('\b');
                break;
            case 'f':
                _scratch.push_back('\f');
                break;
            case 'n':
                _scratch.push_back('\n');
                break;
            case 'r':
                _scratch.push_back('\r');
                break;
            case 't':
                _scratch.push_back('\t');
                break;
            case 'u': {
                char32_t code = hex4();
                if (code >= 0xd800 && code <= 0xdbff) {
                    // 6 bytes: the backslash, the u and four hex digits of the low surrogate.
                    if (_end - _p < 6 || _p[0] != '\\' || _p[1] != 'u')
                        fail("lone surrogate escape");
                    _p += 2;
                    const char32_t low = hex4();
                    if (low < 0xdc00 || low > 0xdfff)
                        fail("lone surrogate escape");
                    code = 0x10000 + ((code - 0xd800) << 10) + (low - 0xdc00);
                } else if (code >= 0xdc00 && code <= 0xdfff) {
                    fail("lone surrogate escape");
                }
                // Appended as UTF-8, so escaped and unescaped keys are stored in the same
                // encoding.
                text::append_utf8(_scratch, code);
                break;
            }
            default:
                fail("bad escape");
            }
        }
        fail("unterminated string");
    }

    // Reads exactly four hex digits, in either case, into a value up to 0xFFFF.
    char32_t hex4()
    {
        if (_end - _p < 4)
            fail("bad \\u escape");
        char32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = *_p++;
            value <<= 4;
            if (c >= '0' && c <= '9')
                value |= char32_t(c - '0');
            else if (c >= 'a' && c <= 'f')
                value |= char32_t(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                value |= char32_t(c - 'A' + 10);
            else
                fail("bad \\u escape");
        }
        return value;
    }

    // Accepts an optional minus sign and JSON integer syntax only: no plus sign, no leading zeros,
    // no fraction or exponent.
    std::int64_t integer()
    {
        const bool negative = peek() == '-';
        if (negative)
            ++_p;
        if (_p >= _end || *_p < '0' || *_p > '9')
            fail("a count must be an integer");
        std::uint64_t value = 0;
        const char *digits = _p;
        while (_p < _end && *_p >= '0' && *_p <= '9') {
            const unsigned d = unsigned(*_p++ - '0');
            // Checks before multiplying that value * 10 + d stays within INT64_MAX, so the sum
            // never wraps. For example, 9223372036854775808 fails on its last digit. The most
            // negative count accepted is therefore -INT64_MAX.
            if (value > (std::uint64_t(INT64_MAX) - d) / 10)
                fail("count out of range");
            value = value * 10 + d;
        }
        // A lone 0 is accepted; 01 is rejected once its digits are consumed.
        if (*digits == '0' && _p - digits > 1)
            fail("leading zero in a number");
        // A fraction or exponent right after the digits fails here with a clear message, not later
        // as an unexpected character.
        if (_p < _end && (*_p == '.' || *_p == 'e' || *_p == 'E'))
            fail("a count must be an integer");
        // -0 reads as 0.
        return negative ? -std::int64_t(value) : std::int64_t(value);
    }

    const char *_begin;
    const char *_p;
    const char *_end;
    WordCounts &_counts;
    const QString &_source;
    std::string _scratch;
};

} // namespace

void read_word_counts(const char *json, std::size_t size, WordCounts &counts, const QString &source)
{
    // One colon per entry outside the keys: a close upper bound for the table.
    const auto entries = std::size_t(std::count(json, json + size, ':'));
    // Keys read in place from adopted text need no arena.
    const bool in_place = json == counts.text();
    // Some room to spare: words added later must not move a million entries.
    counts.reserve(entries + entries / 64 + 256, in_place ? 0 : size);
    try {
        // The reader is a temporary. On any exception, including std::length_error from a full
        // map, finish_bulk still indexes the entries appended so far before the exception
        // propagates.
        CountsReader(json, size, counts, source).read();
    } catch (...) {
        counts.finish_bulk(); // leave the words read so far findable
        throw;
    }
    counts.finish_bulk();
}

void read_word_list(const QString &path, WordCounts &counts)
{
    // Uses the default 128 MiB expansion limit.
    BulkVector<char> json = inflate_gzip_file(path);
    // The size is taken first because json no longer holds the data once it is moved into the map.
    const std::size_t size = json.size();
    // Only an empty map adopts the buffer, making keys offsets into it. A map that already has
    // words keeps its own text; each key of this list is then copied to its arena, and json is
    // freed on return.
    if (counts.size() == 0) {
        counts.adopt_text(std::move(json));
        read_word_counts(counts.text(), size, counts, path);
    } else {
        read_word_counts(json.data(), size, counts, path);
    }
}

QStringList word_list_folders()
{
    // A set override is returned alone, without checking that it exists.
    if (!folder_override().isEmpty())
        return {folder_override()};
    QStringList folders = QStandardPaths::locateAll(QStandardPaths::GenericDataLocation,
                                                    QStringLiteral("scrivelark/dictionaries"),
                                                    QStandardPaths::LocateDirectory);
    // Installed, the program sits in <prefix>/bin beside <prefix>/share; in a
    // build tree, programs sit one or two folders below the build folder, which
    // links share/scrivelark/dictionaries to the sources' lists.
    if (QCoreApplication::instance())
        for (const char *up : {"/../", "/../../"})
            folders << QDir::cleanPath(QCoreApplication::applicationDirPath() + QLatin1String(up) +
                                       QStringLiteral("share/scrivelark/dictionaries"));
    // removeDuplicates keeps the first occurrence of each path, so the search order above is
    // preserved.
    folders.removeDuplicates();
    return folders;
}

void set_word_list_folder(const QString &folder)
{
    folder_override() = folder;
}

QString word_list_path(const QString &code)
{
    // Example: code "DE" looks for "de.json.gz".
    const QString name = text::lower(code) + QStringLiteral(".json.gz");
    for (const QString &folder : word_list_folders()) {
        const QString path = QDir(folder).filePath(name);
        // The first folder holding a regular file of that name wins; a directory with that name is
        // skipped.
        if (QFileInfo(path).isFile())
            return path;
    }
    return {};
}

QString quoted_path(const QString &path)
{
    return QStringLiteral("'") + QDir::toNativeSeparators(path) + QStringLiteral("'");
}

} // namespace spell
