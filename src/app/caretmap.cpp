#include "app/caretmap.h"

#include <algorithm>

int map_caret(const QString &before, const QString &after, int position)
{
    const qsizetype old_size = before.size();
    const qsizetype new_size = after.size();
    const qsizetype at = std::clamp<qsizetype>(position, 0, old_size);
    const qsizetype shortest = std::min(old_size, new_size);

    qsizetype prefix = 0;
    while (prefix < shortest && before.at(prefix) == after.at(prefix))
        ++prefix;
    // A pair differing only in its low half differs as a whole.
    if (prefix > 0 && before.at(prefix - 1).isHighSurrogate())
        --prefix;
    qsizetype suffix = 0;
    while (suffix < shortest - prefix &&
           before.at(old_size - 1 - suffix) == after.at(new_size - 1 - suffix))
        ++suffix;
    if (suffix > 0 && before.at(old_size - suffix).isLowSurrogate())
        --suffix;

    qsizetype mapped = 0;
    if (at <= prefix)
        mapped = at;
    else if (at >= old_size - suffix)
        mapped = at + (new_size - old_size);
    else
        mapped = prefix;
    if (mapped > 0 && mapped < new_size && after.at(mapped - 1).isHighSurrogate() &&
        after.at(mapped).isLowSurrogate())
        --mapped;
    return int(mapped);
}
