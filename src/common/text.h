#pragma once

// The system's one set of text rules: white space, line breaks, full
// lower-casing and case folding, and counting in Unicode code points.
// Qt's own trimmed()/toLower()/left() follow other rules; use these instead.

#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <optional>

#include <string>

namespace text {

// White space: U+0009-U+000D, U+001C-U+001F, U+0020, U+0085 and the
// categories Zs, Zl, Zp.
bool is_space(char32_t c);
// Line breaks: \n, \r (and \r\n as one), \v, \f, U+001C-U+001E, U+0085, U+2028, U+2029.
bool is_line_break(char32_t c);

QString trim(const QString &s);
QString trim_start(const QString &s);
QString trim_end(const QString &s);
// Splits at runs of white space; no empty parts.
QStringList split_whitespace(const QString &s);
// The same parts joined by single spaces, in one pass.
QString collapse_whitespace(const QString &s);
// Splits into lines; a break at the very end starts no further line, so ""
// gives no lines and "a\n" gives one. With keep_ends each line keeps its break.
QStringList split_lines(const QString &s, bool keep_ends = false);
// The same lines as views into `s`, which must outlive them: no copy per line.
QList<QStringView> line_views(QStringView s, bool keep_ends = false);

// Full Unicode lower-casing (root locale: final sigma, "İ" -> "i̇"). The one
// lower-casing rule of the system; cheap for text that is ASCII or already
// lower case.
QString lower(const QString &s);
// Full case folding ("ß" -> "ss").
QString casefold(const QString &s);
// Full Unicode upper-casing (root locale: "straße" -> "STRASSE").
QString upper(const QString &s);
// The first code point replaced by its full title-case mapping, the rest as
// it is ("ǆemal" -> "ǅemal", "ßa" -> "Ssa").
QString title_first(const QString &s);

// The code point at UTF-16 offset i (a lone surrogate reads as U+FFFD) and,
// in *next, the offset just after it.
char32_t code_point_at(const QString &s, qsizetype i, qsizetype *next);

// Counting and cutting in code points; a surrogate pair is never split.
qsizetype code_point_count(const QString &s);
QString left_code_points(const QString &s, qsizetype n);
QString mid_code_points(const QString &s, qsizetype start, qsizetype n = -1);
// UTF-16 offset of the code point with the given index (clamped to the end).
qsizetype utf16_offset(const QString &s, qsizetype code_points);
// Negative, zero or positive as a sorts before, equal to or after b in code-point order.
int compare_code_points(const QString &a, const QString &b);

// UTF-8 text exactly as stored: a leading U+FEFF stays (QString::fromUtf8 and
// QStringDecoder's defaults drop it); invalid bytes read as U+FFFD.
QString from_utf8(QByteArrayView bytes);
// Appends the UTF-8 form of one code point.
void append_utf8(std::string &out, char32_t c);

// Lone surrogates become U+FFFD (same length, so offsets hold); a regular
// expression matches nothing in a string that holds one.
QString replace_lone_surrogates(const QString &s);
// Whether s holds a surrogate without its partner: its UTF-8 form, and so
// what a store keeps of it, differs from it.
bool has_lone_surrogate(const QString &s);
// The length of s's UTF-8 form when s holds neither U+FFFD nor a lone
// surrogate, no value otherwise. Stored bytes that from_utf8 reads as such
// a text are exactly its UTF-8 form: bytes of another length hold another
// text, which tells a changed long text without reading it.
std::optional<qsizetype> exact_utf8_length(const QString &s);

// Pattern pieces for QRegularExpression with UseUnicodePropertiesOption.
inline constexpr const char *SPACE_CLASS =
    "[\\x{9}-\\x{d}\\x{1c}-\\x{20}\\x{85}\\p{Zs}\\x{2028}\\x{2029}]";
inline constexpr const char *NOT_SPACE_CLASS =
    "[^\\x{9}-\\x{d}\\x{1c}-\\x{20}\\x{85}\\p{Zs}\\x{2028}\\x{2029}]";
inline constexpr const char *WORD_CLASS = "[\\p{L}\\p{N}_]";
// A word character other than the underscore: a letter or a number.
inline constexpr const char *LETTER_OR_NUMBER_CLASS = "[\\p{L}\\p{N}]";
inline constexpr const char *NOT_WORD_CLASS = "[^\\p{L}\\p{N}_]";

} // namespace text
