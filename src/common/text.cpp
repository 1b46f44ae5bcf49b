/*
 * Applies the rules of text.h to UTF-16 QStrings by reading them a code point at a time.
 * code_point_at and decode_before read surrogate pairs forward and backward, taking a lone
 * surrogate as U+FFFD; trimming, white-space splitting, collapsing and code-point cutting walk the
 * string through them, so a pair is never split. Case mappings go through ICU via icu_convert,
 * which sizes a buffer, retries once if ICU reports it too small, and returns the input unchanged
 * on failure. The UTF-8 helpers encode one code point, find lone surrogates, and give an exact
 * UTF-8 length only when stored bytes of that length must hold this very text.
 */
#include "common/text.h"

#include <QChar>
#include <QStringDecoder>

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <vector>

namespace text {

// i must be a valid index. A high surrogate at the end, or before a unit that is not a low one, is
// lone and advances one unit. Example: "a😀" at i=1 gives U+1F600 and next=3.
char32_t code_point_at(const QString &s, qsizetype i, qsizetype *next)
{
    const QChar c = s.at(i);
    if (c.isHighSurrogate() && i + 1 < s.size() && s.at(i + 1).isLowSurrogate()) {
        *next = i + 2;
        return QChar::surrogateToUcs4(c, s.at(i + 1));
    }
    *next = i + 1;
    return c.isSurrogate() ? char32_t(QChar::ReplacementCharacter) : char32_t(c.unicode());
}

namespace {

// Code point ending at UTF-16 offset i and the offset where it starts.
char32_t decode_before(const QString &s, qsizetype i, qsizetype *start)
{
    // i must be at least 1; a low surrogate counts as a pair only when a high one stands just
    // before it.
    const QChar c = s.at(i - 1);
    if (c.isLowSurrogate() && i >= 2 && s.at(i - 2).isHighSurrogate()) {
        *start = i - 2;
        return QChar::surrogateToUcs4(s.at(i - 2), c);
    }
    *start = i - 1;
    return c.isSurrogate() ? char32_t(QChar::ReplacementCharacter) : char32_t(c.unicode());
}

} // namespace

bool is_space(char32_t c)
{
    // These code points are in category Cc, so the category test below would miss them.
    if ((c >= 0x09 && c <= 0x0d) || (c >= 0x1c && c <= 0x20) || c == 0x85)
        return true;
    // Below U+00A0 only the code points listed above are space, so categories are looked up from
    // U+00A0 on.
    if (c < 0xa0)
        return false;
    const auto cat = QChar::category(c);
    return cat == QChar::Separator_Space || cat == QChar::Separator_Line ||
           cat == QChar::Separator_Paragraph;
}

bool is_line_break(char32_t c)
{
    // Unlike is_space, this leaves out tab, U+001F and the space itself.
    return (c >= 0x0a && c <= 0x0d) || (c >= 0x1c && c <= 0x1e) || c == 0x85 || c == 0x2028 ||
           c == 0x2029;
}

namespace {

// UTF-16 offset just past the leading white space.
qsizetype leading_space_end(const QString &s)
{
    // An all-space string ends the loop and gives s.size().
    qsizetype i = 0, next = 0;
    for (; i < s.size(); i = next)
        if (!is_space(code_point_at(s, i, &next)))
            return i;
    return s.size();
}

qsizetype trailing_space_start(const QString &s)
{
    // Scans backward; an all-space string gives 0.
    qsizetype i = s.size(), start = 0;
    for (; i > 0; i = start)
        if (!is_space(decode_before(s, i, &start)))
            return i;
    return 0;
}

template <typename Call> QString icu_convert(const QString &s, Call call)
{
    if (s.isEmpty())
        return s;
    const auto *src = reinterpret_cast<const UChar *>(s.utf16());
    // Three units per input unit plus slack, so that most results fit in the first call.
    std::vector<UChar> out(static_cast<size_t>(s.size()) * 3 + 8);
    UErrorCode status = U_ZERO_ERROR;
    int32_t n = call(out.data(), static_cast<int32_t>(out.size()), src,
                     static_cast<int32_t>(s.size()), &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        // On overflow ICU reports the length it needs in n; one unit more leaves room for its
        // terminator.
        out.resize(static_cast<size_t>(n) + 1);
        status = U_ZERO_ERROR;
        n = call(out.data(), static_cast<int32_t>(out.size()), src, static_cast<int32_t>(s.size()),
                 &status);
    }
    // A failure gives back the input, which a caller cannot tell from text that needed no change.
    if (U_FAILURE(status))
        return s;
    return QString(reinterpret_cast<const QChar *>(out.data()), n);
}

} // namespace

QString trim(const QString &s)
{
    const auto start = leading_space_end(s);
    // Otherwise the code point at start is not space, so trailing_space_start lies past start.
    if (start == s.size())
        return QString();
    return s.mid(start, trailing_space_start(s) - start);
}

QString trim_start(const QString &s)
{
    return s.mid(leading_space_end(s));
}

QString trim_end(const QString &s)
{
    return s.left(trailing_space_start(s));
}

QStringList split_whitespace(const QString &s)
{
    QStringList parts;
    // -1 means the scan is not inside a part. Example: "  ab c " gives ["ab", "c"].
    qsizetype start = -1;
    for (qsizetype pos = 0, next = 0; pos < s.size(); pos = next) {
        if (is_space(code_point_at(s, pos, &next))) {
            if (start >= 0) {
                parts.append(s.mid(start, pos - start));
                start = -1;
            }
        } else if (start < 0) {
            start = pos;
        }
    }
    if (start >= 0)
        parts.append(s.mid(start));
    return parts;
}

QString collapse_whitespace(const QString &s)
{
    QString out;
    out.reserve(s.size());
    bool gap = false;
    for (qsizetype pos = 0, next = 0; pos < s.size(); pos = next) {
        if (is_space(code_point_at(s, pos, &next))) {
            // gap is set only once something was written, so leading space is dropped; trailing
            // space sets gap but nothing follows to write it. Example: " a  b " gives "a b".
            gap = !out.isEmpty();
            continue;
        }
        if (gap)
            out += QLatin1Char(' ');
        gap = false;
        // The code point's own units are copied, so a lone surrogate stays as it was, not as
        // U+FFFD.
        out.append(s.constData() + pos, next - pos);
    }
    return out;
}

QStringList split_lines(const QString &s, bool keep_ends)
{
    const QList<QStringView> views = line_views(s, keep_ends);
    QStringList lines;
    lines.reserve(views.size());
    for (const QStringView line : views)
        lines.append(line.toString());
    return lines;
}

QList<QStringView> line_views(QStringView s, bool keep_ends)
{
    QList<QStringView> lines;
    qsizetype start = 0;
    qsizetype i = 0;
    const qsizetype n = s.size();
    while (i < n) {
        // Single units suffice: every break character lies in the Basic Multilingual Plane.
        const char16_t c = s.at(i).unicode();
        if (!is_line_break(c)) {
            ++i;
            continue;
        }
        qsizetype end = i + 1;
        // "a\r\nb" gives ["a", "b"], or ["a\r\n", "b"] with keep_ends.
        if (c == u'\r' && end < n && s.at(end) == u'\n')
            ++end;
        lines.append(s.sliced(start, (keep_ends ? end : i) - start));
        start = i = end;
    }
    // A break at the very end leaves start == n, so no empty last line is added.
    if (start < n)
        lines.append(s.sliced(start));
    return lines;
}

QString lower(const QString &s)
{
    // Two shortcuts, both equal to the full mapping: ASCII text maps A-Z
    // alone, and text in which no code point has a simple lower-case mapping
    // is already lower case (in the root locale the full mapping only
    // changes code points that the simple one changes too).
    bool ascii = true;
    bool changes = false;
    for (qsizetype i = 0, next = 0; i < s.size(); i = next) {
        const char32_t c = code_point_at(s, i, &next);
        if (c < 0x80) {
            changes = changes || (c >= U'A' && c <= U'Z');
            continue;
        }
        ascii = false;
        // u_tolower is the simple mapping; one code point it changes is enough to need the full
        // mapping, so the scan stops there.
        if (u_tolower(UChar32(c)) != UChar32(c)) {
            changes = true;
            break;
        }
    }
    if (!changes)
        return s;
    if (ascii) {
        QString out = s;
        for (QChar &c : out)
            if (c >= u'A' && c <= u'Z')
                c = QChar(char16_t(c.unicode() + (u'a' - u'A')));
        return out;
    }
    return icu_convert(
        s, [](UChar *dest, int32_t cap, const UChar *src, int32_t len, UErrorCode *status) {
            // The empty locale name selects the root locale.
            return u_strToLower(dest, cap, src, len, "", status);
        });
}

QString casefold(const QString &s)
{
    return icu_convert(
        s, [](UChar *dest, int32_t cap, const UChar *src, int32_t len, UErrorCode *status) {
            // U+FOLD_CASE_DEFAULT is the default folding, not the Turkic one.
            return u_strFoldCase(dest, cap, src, len, U_FOLD_CASE_DEFAULT, status);
        });
}

QString upper(const QString &s)
{
    return icu_convert(
        s, [](UChar *dest, int32_t cap, const UChar *src, int32_t len, UErrorCode *status) {
            return u_strToUpper(dest, cap, src, len, "", status);
        });
}

QString title_first(const QString &s)
{
    if (s.isEmpty())
        return s;
    qsizetype next = 0;
    // Only the end of the first code point is needed. Example: "ßa" gives next=1, first "Ss",
    // result "Ssa".
    code_point_at(s, 0, &next);
    // Title-casing a string of one code point gives that code point's full
    // mapping; no break iterator or lower-casing of the rest is involved.
    const QString first = icu_convert(s.left(next), [](UChar *dest, int32_t cap, const UChar *src,
                                                       int32_t len, UErrorCode *status) {
        return u_strToTitle(dest, cap, src, len, nullptr, "", status);
    });
    return first + s.mid(next);
}

qsizetype code_point_count(const QString &s)
{
    qsizetype count = 0;
    // A low surrogate after a high one is the pair's second unit; each lone surrogate counts once,
    // as code_point_at reads it.
    for (qsizetype i = 0; i < s.size(); ++i)
        if (!(s.at(i).isLowSurrogate() && i > 0 && s.at(i - 1).isHighSurrogate()))
            ++count;
    return count;
}

qsizetype utf16_offset(const QString &s, qsizetype code_points)
{
    qsizetype pos = 0;
    // Stops at the end, so a count past it clamps to s.size(). Example: "a😀b" with 2 gives 3.
    for (qsizetype i = 0; i < code_points && pos < s.size(); ++i)
        code_point_at(s, pos, &pos);
    return pos;
}

QString left_code_points(const QString &s, qsizetype n)
{
    if (n <= 0)
        return QString();
    return s.left(utf16_offset(s, n));
}

QString mid_code_points(const QString &s, qsizetype start, qsizetype n)
{
    // A negative start reads as 0; a negative n takes the rest.
    const auto from = utf16_offset(s, qMax<qsizetype>(start, 0));
    if (n < 0)
        return s.mid(from);
    const QString rest = s.mid(from);
    return rest.left(utf16_offset(rest, n));
}

int compare_code_points(const QString &a, const QString &b)
{
    // Up to the first unit that differs both texts hold the same code points;
    // two units there that are no surrogates order as their code points do.
    const qsizetype common = std::min(a.size(), b.size());
    qsizetype first = 0;
    while (first < common && a.at(first) == b.at(first))
        ++first;
    // One text is a prefix of the other: the shorter sorts first.
    if (first == common)
        return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
    // With a surrogate the unit order can differ from code-point order: U+FF5E against U+1F600 has
    // units 0xFF5E above 0xD83D, yet the code point is lower.
    if (!a.at(first).isSurrogate() && !b.at(first).isSurrogate())
        return a.at(first).unicode() < b.at(first).unicode() ? -1 : 1;

    // Decoding restarts at the beginning because `first` may lie inside a pair.
    qsizetype ia = 0, ib = 0;
    while (ia < a.size() && ib < b.size()) {
        const char32_t ca = code_point_at(a, ia, &ia), cb = code_point_at(b, ib, &ib);
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    if (ia < a.size())
        return 1;
    if (ib < b.size())
        return -1;
    return 0;
}

QString from_utf8(QByteArrayView bytes)
{
    // ConvertInitialBom keeps a leading byte order mark as U+FEFF instead of dropping it.
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    return decoder.decode(bytes);
}

void append_utf8(std::string &out, char32_t c)
{
    // Branches by sequence length. Example: U+00E9 gives 0xC3 then 0xA9.
    if (c < 0x80) {
        out.push_back(char(c));
    } else if (c < 0x800) {
        out.push_back(char(0xc0 | (c >> 6)));
        out.push_back(char(0x80 | (c & 0x3f)));
    } else if (c < 0x10000) {
        out.push_back(char(0xe0 | (c >> 12)));
        out.push_back(char(0x80 | ((c >> 6) & 0x3f)));
        out.push_back(char(0x80 | (c & 0x3f)));
    } else {
        out.push_back(char(0xf0 | (c >> 18)));
        out.push_back(char(0x80 | ((c >> 12) & 0x3f)));
        out.push_back(char(0x80 | ((c >> 6) & 0x3f)));
        out.push_back(char(0x80 | (c & 0x3f)));
    }
}

namespace {

// The position of the first lone surrogate at or after `from`, or -1.
qsizetype next_lone_surrogate(const QString &s, qsizetype from)
{
    const qsizetype n = s.size();
    for (qsizetype i = from; i < n; ++i) {
        const QChar c = s.at(i);
        // A valid pair skips its low unit, so only unpaired surrogates are reported.
        if (c.isHighSurrogate() && i + 1 < n && s.at(i + 1).isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            return i;
    }
    return -1;
}

} // namespace

QString replace_lone_surrogates(const QString &s)
{
    QString out = s;
    // The replacement keeps the length, so the search resumes at i+1.
    for (qsizetype i = next_lone_surrogate(out, 0); i >= 0; i = next_lone_surrogate(out, i + 1))
        out[i] = QChar(QChar::ReplacementCharacter);
    return out;
}

bool has_lone_surrogate(const QString &s)
{
    return next_lone_surrogate(s, 0) >= 0;
}

std::optional<qsizetype> exact_utf8_length(const QString &s)
{
    const QChar *unit = s.constData();
    const QChar *const end = unit + s.size();
    qsizetype bytes = 0;
    for (; unit < end; ++unit) {
        const char16_t c = unit->unicode();
        if (c < 0x80) {
            bytes += 1;
        } else if (c < 0x800) {
            bytes += 2;
        } else if (QChar::isHighSurrogate(c)) {
            // An unpaired high surrogate has no UTF-8 form that reads back as itself.
            if (unit + 1 == end || !unit[1].isLowSurrogate())
                return std::nullopt;
            ++unit;
            bytes += 4;
        } else if (QChar::isLowSurrogate(c) || c == 0xfffd) {
            return std::nullopt;
        } else {
            bytes += 3;
        }
    }
    return bytes;
}

} // namespace text
