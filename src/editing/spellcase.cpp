#include "editing/spellcase.h"

#include "common/text.h"

#include <unicode/uchar.h>

namespace editing {

QString match_case(const QString &word, const QString &correction)
{
    int capitals = 0;
    int small = 0;
    bool first_letter_seen = false;
    bool first_is_capital = false;
    for (qsizetype i = 0, next = 0; i < word.size(); i = next) {
        const auto c = UChar32(text::code_point_at(word, i, &next));
        // A title-case letter ("ǅ") is a capital followed by a small letter.
        const bool capital = u_isUUppercase(c) || u_istitle(c);
        const bool lower = u_isULowercase(c);
        if (!first_letter_seen && u_isalpha(c)) {
            first_letter_seen = true;
            first_is_capital = capital;
        }
        capitals += capital ? 1 : 0;
        small += (lower || u_istitle(c)) ? 1 : 0;
    }
    if (capitals >= 2 && small == 0)
        return text::upper(correction);
    if (!first_is_capital)
        return correction;
    // The first letter, past any leading apostrophe or the like.
    for (qsizetype i = 0, next = 0; i < correction.size(); i = next) {
        if (u_isalpha(UChar32(text::code_point_at(correction, i, &next))))
            return correction.left(i) + text::title_first(correction.mid(i));
    }
    return correction;
}

} // namespace editing
