#pragma once

// Spelling corrections written the way the misspelt word was written.

#include <QString>

namespace editing {

// The correction in the case pattern of `word`: a word in capitals (at least
// two cased letters, none lower case) gives the correction in capitals; a
// word whose first letter is a capital gives the correction with its first
// letter title-cased; any other word gives the correction as it is. Uses full
// case mappings ("straße" in capitals is "STRASSE").
QString match_case(const QString &word, const QString &correction);

} // namespace editing
