#pragma once

// The frequency-list spell checker behind OfflineSpellChecker: one language's
// word -> count list plus the words added at run time, the skip rule, the
// unknown-word test and corrections at edit distance 1.

#include "editing/spellwordmap.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace spell {

// The language codes the checker supports, in this fixed order, whatever
// lists are installed.
const QStringList &languages();

// Whether `s` reads as a decimal floating-point number: blanks around it, an
// optional sign, then digits (any Unicode decimal digit, groups joined by
// single underscores) with an optional point and exponent, or inf, infinity or
// nan in any letter case.
bool reads_as_number(const QString &s);

// `word` decomposed (NFKD) without its combining marks (every code point whose
// canonical combining class is not zero); letter case is kept.
QString strip_diacritics(const QString &word);

class FrequencyChecker {
public:
    // Loads the list of `language` (compared lower-cased). Throws
    // InvalidValueError when no list is installed for it, and the list
    // reader's errors when the file is unusable.
    explicit FrequencyChecker(const QString &language);

    // Each word, lower-cased, counts once more.
    void load_words(const QStringList &words);

    // Whether the checker leaves `word` alone: single ASCII punctuation,
    // words far longer than any it knows, and numbers.
    bool skipped(const QString &word) const;
    // The lower-cased forms of the words that are neither skipped nor known.
    QSet<QString> unknown(const QStringList &words) const;
    // The known words at edit distance 1 from `word`; the word itself when it
    // is known or skipped; no value when there are none.
    std::optional<QSet<QString>> candidates(const QString &word) const;
    // The most frequent candidate, those equal to `word` once diacritics are
    // removed first; no value without candidates.
    std::optional<QString> correction(const QString &word) const;
    // The same, over candidates already computed for `word`.
    std::optional<QString> correction_among(const QString &word,
                                            const QSet<QString> &candidates) const;
    // The count of the lower-cased word; 0 when unknown.
    std::int64_t count(const QString &word) const;

    const WordCounts &counts() const { return _counts; }

private:
    WordCounts _counts;
};

} // namespace spell
