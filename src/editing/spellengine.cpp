/*
 * Implements the frequency-list checker. A word is known when the UTF-8 of its lower-cased form is
 * in the WordCounts table, which holds the installed list plus the words added through load_words.
 * skipped sets aside punctuation, overlong words and numbers before any lookup. candidates builds
 * every edit at distance one directly in UTF-8 bytes, and correction_among picks among them by
 * diacritic-free match, then by count. The helpers at the top convert between QString, code points
 * and UTF-8 and recognise numbers.
 */
#include "editing/spellengine.h"

#include "common/errors.h"
#include "common/text.h"
#include "editing/spellwordlist.h"

#include <QChar>
#include <QString>

#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/utf16.h>

#include <string>
#include <vector>

namespace spell {

namespace {

bool is_ascii_punctuation(char32_t c)
{
    // The printable ASCII characters that are neither letters, digits nor space: the four ranges
    // lying between space, the digits, the capitals, the small letters and DEL.
    return (c >= 0x21 && c <= 0x2f) || (c >= 0x3a && c <= 0x40) || (c >= 0x5b && c <= 0x60) ||
           (c >= 0x7b && c <= 0x7e);
}

bool is_decimal_digit(char32_t c)
{
    return QChar::category(c) == QChar::Number_DecimalDigit;
}

// Whether the code points equal `word` (lower-case ASCII), ignoring ASCII letter case.
bool equals_ascii_word(const std::u32string &s, std::size_t from, std::string_view word)
{
    // Lengths must match, so "info" does not pass as "inf".
    if (s.size() - from != word.size())
        return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
        char32_t c = s[from + i];
        if (c >= U'A' && c <= U'Z')
            c += U'a' - U'A';
        if (c != char32_t(word[i]))
            return false;
    }
    return true;
}

// Reads a run of digits joined by single underscores; false when none is there.
bool read_digit_part(const std::u32string &s, std::size_t &i)
{
    if (i >= s.size() || !is_decimal_digit(s[i]))
        return false;
    ++i;
    while (i < s.size()) {
        if (is_decimal_digit(s[i])) {
            ++i;
        } else if (s[i] == U'_' && i + 1 < s.size() && is_decimal_digit(s[i + 1])) {
            i += 2;
        } else {
            break;
        }
    }
    return true;
}

std::u32string code_points(const QString &s)
{
    const QList<uint> ucs4 = s.toUcs4();
    return std::u32string(ucs4.begin(), ucs4.end());
}

// UTF-8 of `s` in a buffer reused from call to call (lookups run on one thread).
const std::string &utf8(const QString &s)
{
    thread_local std::string out;
    out.clear();
    for (qsizetype i = 0, next = 0; i < s.size(); i = next) {
        const char16_t unit = s.at(i).unicode();
        // ASCII units are copied as they are. Everything else, surrogate pairs included, goes
        // through text::code_point_at and text::append_utf8.
        if (unit < 0x80) {
            out.push_back(char(unit));
            next = i + 1;
            continue;
        }
        text::append_utf8(out, text::code_point_at(s, i, &next));
    }
    return out;
}

} // namespace

const QStringList &languages()
{
    static const QStringList codes = {
        QStringLiteral("en"), QStringLiteral("es"), QStringLiteral("fr"), QStringLiteral("it"),
        QStringLiteral("pt"), QStringLiteral("de"), QStringLiteral("ru"), QStringLiteral("ar"),
        QStringLiteral("lv"), QStringLiteral("eu"), QStringLiteral("nl"), QStringLiteral("fa")};
    return codes;
}

bool reads_as_number(const QString &s)
{
    // Most words start with a letter that no number can start with.
    if (!s.isEmpty()) {
        const QChar c = s.front();
        // The check runs on the untrimmed text. A leading blank bypasses it, and trimming below
        // then deals with the blank.
        if (c.isLetter() && !QStringView(u"iInN").contains(c))
            return false;
    }

    const std::u32string t = code_points(text::trim(s));
    std::size_t i = 0;
    if (i < t.size() && (t[i] == U'+' || t[i] == U'-'))
        ++i;
    if (equals_ascii_word(t, i, "inf") || equals_ascii_word(t, i, "infinity") ||
        equals_ascii_word(t, i, "nan"))
        return true;

    // Either side of the point may be missing, but not both: "5." and ".5" are numbers, while "."
    // alone is not. "-1_000.5e+3" reads a sign, whole part, fraction and exponent, and ends
    // exactly at the end.
    const bool whole = read_digit_part(t, i);
    bool fraction = false;
    if (i < t.size() && t[i] == U'.') {
        ++i;
        fraction = read_digit_part(t, i);
    }
    if (!whole && !fraction)
        return false;
    if (i < t.size() && (t[i] == U'e' || t[i] == U'E')) {
        ++i;
        if (i < t.size() && (t[i] == U'+' || t[i] == U'-'))
            ++i;
        if (!read_digit_part(t, i))
            return false;
    }
    return i == t.size();
}

QString strip_diacritics(const QString &word)
{
    UErrorCode status = U_ZERO_ERROR;
    const UNormalizer2 *nfkd = unorm2_getNFKDInstance(&status);
    if (U_FAILURE(status) || word.isEmpty())
        return word;
    const auto *source = reinterpret_cast<const UChar *>(word.utf16());
    // The first guess is four units per input unit. When NFKD needs more, ICU reports the needed
    // length and the call is repeated with a buffer of exactly that size.
    std::vector<UChar> buffer(std::size_t(word.size()) * 4 + 8);
    int32_t length = unorm2_normalize(nfkd, source, int32_t(word.size()), buffer.data(),
                                      int32_t(buffer.size()), &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        status = U_ZERO_ERROR;
        buffer.resize(std::size_t(length));
        length = unorm2_normalize(nfkd, source, int32_t(word.size()), buffer.data(),
                                  int32_t(buffer.size()), &status);
    }
    if (U_FAILURE(status))
        return word;
    // Built unit by unit: QString::fromUtf16 and fromUcs4 would drop a U+FEFF.
    QString out;
    out.reserve(length);
    for (int32_t i = 0; i < length;) {
        UChar32 c;
        const int32_t start = i;
        U16_NEXT(buffer.data(), i, length, c);
        // Keeps base characters and drops marks: "é" decomposes to "e" plus a combining acute
        // accent, and only the "e" is kept.
        if (u_getCombiningClass(c) == 0)
            out.append(reinterpret_cast<const QChar *>(buffer.data() + start), i - start);
    }
    return out;
}

FrequencyChecker::FrequencyChecker(const QString &language)
{
    const QString path = word_list_path(language);
    if (path.isEmpty())
        throw InvalidValueError(QStringLiteral("The provided dictionary language (") +
                                text::lower(language) + QStringLiteral(") does not exist!"));
    // The table is filled once here; later growth comes only from load_words.
    read_word_list(path, _counts);
}

void FrequencyChecker::load_words(const QStringList &words)
{
    for (const QString &word : words)
        _counts.add(utf8(text::lower(word)), 1);
}

bool FrequencyChecker::skipped(const QString &word) const
{
    const qsizetype length = text::code_point_count(word);
    if (length == 1 && is_ascii_punctuation(word.at(0).unicode()))
        return true;
    // Words more than three beyond _counts.longest() are skipped without a lookup.
    if (std::size_t(length) > _counts.longest() + 3)
        return true;
    // "nan" in any letter case is checked as a word rather than skipped as a number. "inf" and
    // "infinity" still count as numbers.
    if (length == 3 && text::lower(word) == QLatin1String("nan"))
        return false;
    return reads_as_number(word);
}

QSet<QString> FrequencyChecker::unknown(const QStringList &words) const
{
    QSet<QString> result;
    for (const QString &word : words) {
        if (skipped(word))
            continue;
        QString lowered = text::lower(word);
        if (!_counts.contains(utf8(lowered)))
            result.insert(std::move(lowered));
    }
    return result;
}

std::optional<QSet<QString>> FrequencyChecker::candidates(const QString &word) const
{
    const QString lowered = text::lower(word);
    // The word is returned as given, not lower-cased, when it needs no correction.
    if (skipped(word) || _counts.contains(utf8(lowered)))
        return QSet<QString>{word};

    // Every edit is assembled as UTF-8 from the word's bytes, so each costs one lookup.
    const std::u32string letters = code_points(lowered);
    const std::string bytes = utf8(lowered); // a copy: the shared buffer is reused below
    std::vector<std::size_t> starts;         // byte offset of each code point, plus the end
    starts.reserve(letters.size() + 1);
    {
        std::size_t offset = 0;
        std::string one;
        for (char32_t c : letters) {
            // Example: "añb" gives starts 0, 1, 3, 4, because ñ takes two bytes in UTF-8.
            starts.push_back(offset);
            one.clear();
            text::append_utf8(one, c);
            offset += one.size();
        }
        starts.push_back(offset);
    }
    std::vector<std::string> alphabet;
    for (char32_t c : _counts.alphabet()) {
        alphabet.emplace_back();
        text::append_utf8(alphabet.back(), c);
    }

    QSet<QString> found;
    std::string edit;
    auto test = [&] {
        if (_counts.contains(edit)) {
            const QString candidate = text::from_utf8(edit);
            // Known edits that would be skipped, such as a digit string, are dropped. The set
            // absorbs the same word reached by two different edits.
            if (!skipped(candidate))
                found.insert(candidate);
        }
    };
    const std::string_view all(bytes);
    const std::size_t n = letters.size();
    // For n code points and an alphabet of A letters, this tries n deletions, n - 1 swaps, n·A
    // replacements and (n + 1)·A insertions: a 4-letter word with 26 letters costs 4 + 3 + 104 +
    // 130 = 241 lookups.
    for (std::size_t k = 0; k < n; ++k) {
        const std::string_view head = all.substr(0, starts[k]);
        const std::string_view tail = all.substr(starts[k + 1]);
        edit.assign(head).append(tail); // deletion
        test();
        if (k + 1 < n) { // swap with the next letter
            edit.assign(head)
                .append(all.substr(starts[k + 1], starts[k + 2] - starts[k + 1]))
                .append(all.substr(starts[k], starts[k + 1] - starts[k]))
                .append(all.substr(starts[k + 2]));
            test();
        }
        for (const std::string &letter : alphabet) { // replacement
            edit.assign(head).append(letter).append(tail);
            test();
        }
    }
    // Insertion covers n + 1 positions, including the one after the last letter.
    for (std::size_t k = 0; k <= n; ++k) {
        const std::string_view head = all.substr(0, starts[k]);
        const std::string_view tail = all.substr(starts[k]);
        for (const std::string &letter : alphabet) { // insertion
            edit.assign(head).append(letter).append(tail);
            test();
        }
    }
    // An empty set becomes no value, the same answer correction gives for a word with no near
    // neighbours.
    if (found.isEmpty())
        return std::nullopt;
    return found;
}

std::optional<QString> FrequencyChecker::correction(const QString &word) const
{
    const std::optional<QSet<QString>> all = candidates(word);
    if (!all)
        return std::nullopt;
    return correction_among(word, *all);
}

std::optional<QString> FrequencyChecker::correction_among(const QString &word,
                                                          const QSet<QString> &all) const
{
    if (all.isEmpty())
        return std::nullopt;
    const QString plain = strip_diacritics(word);
    QStringList preferred;
    for (const QString &candidate : all)
        if (strip_diacritics(candidate) == plain)
            preferred.append(candidate);
    // Candidates that differ from the word only in diacritics win outright: for "cafe" among
    // {café, cafes}, only café is kept. Case is not stripped, so "Cafe" matches neither, and the
    // whole set is used.
    const QStringList pool = preferred.isEmpty() ? all.values() : preferred;

    // Equal counts go to the first in code-point order, so the answer never
    // depends on the set's internal order.
    std::optional<QString> best;
    std::int64_t best_count = 0;
    for (const QString &candidate : pool) {
        const std::int64_t n = count(candidate);
        if (!best || n > best_count ||
            (n == best_count && text::compare_code_points(candidate, *best) < 0)) {
            best = candidate;
            best_count = n;
        }
    }
    return best;
}

std::int64_t FrequencyChecker::count(const QString &word) const
{
    // Lower-cased like every other lookup, so counts ignore letter case.
    return _counts.count(utf8(text::lower(word)));
}

} // namespace spell
