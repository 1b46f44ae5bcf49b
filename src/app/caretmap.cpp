/*
 * Maps a caret from one version of a text to another by measuring how much the two share at their
 * start and at their end, walking the slices in place. shared_run compares runs of slices with
 * std::mismatch, unit_at finds one unit across the slices, and map_caret trims both shared runs so
 * neither ends inside a surrogate pair before placing the caret.
 */
#include "app/caretmap.h"

#include <algorithm>

namespace {

// The UTF-16 unit at `at` of a sliced text.
QChar unit_at(const TextSlices &text, qsizetype at)
{
    // Walks the slices, taking each one's length off `at`; past the end it yields a null QChar,
    // which is neither surrogate half.
    for (const QString &slice : text.slices()) {
        if (at < slice.size())
            return slice.at(at);
        at -= slice.size();
    }
    return QChar();
}

// How many units the two texts share at their start (`from_end` false) or
// at their end, up to `limit`, compared a run of whole slices at a time.
qsizetype shared_run(const TextSlices &a, const TextSlices &b, qsizetype limit, bool from_end)
{
    const QList<QString> &as = a.slices();
    const QList<QString> &bs = b.slices();
    qsizetype ai = 0, bi = 0, a_used = 0, b_used = 0, shared = 0;
    while (shared < limit && ai < as.size() && bi < bs.size()) {
        const QString &sa = as.at(from_end ? as.size() - 1 - ai : ai);
        const QString &sb = bs.at(from_end ? bs.size() - 1 - bi : bi);
        // The run stops where the first of the two slices ends, or at the limit, so one mismatch
        // call never crosses a slice boundary.
        const qsizetype run = std::min({sa.size() - a_used, sb.size() - b_used, limit - shared});
        qsizetype same = 0;
        if (from_end) {
            const auto a_end = sa.crbegin() + a_used, b_end = sb.crbegin() + b_used;
            same = std::mismatch(a_end, a_end + run, b_end).first - a_end;
        } else {
            const auto a_start = sa.cbegin() + a_used, b_start = sb.cbegin() + b_used;
            same = std::mismatch(a_start, a_start + run, b_start).first - a_start;
        }
        shared += same;
        if (same < run)
            break;
        a_used += run;
        b_used += run;
        if (a_used == sa.size()) {
            ++ai;
            a_used = 0;
        }
        if (b_used == sb.size()) {
            ++bi;
            b_used = 0;
        }
    }
    return shared;
}

} // namespace

int map_caret(const QString &before, const QString &after, int position)
{
    return map_caret(TextSlices(before), TextSlices(after), position);
}

int map_caret(const TextSlices &before, const TextSlices &after, int position)
{
    const qsizetype old_size = before.size();
    const qsizetype new_size = after.size();
    const qsizetype at = std::clamp<qsizetype>(position, 0, old_size);
    const qsizetype shortest = std::min(old_size, new_size);

    qsizetype prefix = shared_run(before, after, shortest, false);
    // A pair differing only in its low half differs as a whole.
    if (prefix > 0 && unit_at(before, prefix - 1).isHighSurrogate())
        --prefix;
    // Limited to what the prefix left of the shorter text, so the two runs never overlap: for "aa"
    // and "aaa" the prefix takes 2 and the suffix 0.
    qsizetype suffix = shared_run(before, after, shortest - prefix, true);
    if (suffix > 0 && unit_at(before, old_size - suffix).isLowSurrogate())
        --suffix;

    // Example: "abcXYdef" to "abcZdef" has prefix 3 and suffix 3; a caret at 4, between X and Y,
    // lies in neither run and goes to 3.
    qsizetype mapped = 0;
    if (at <= prefix)
        mapped = at;
    else if (at >= old_size - suffix)
        mapped = at + (new_size - old_size);
    else
        mapped = prefix;
    if (mapped > 0 && mapped < new_size && unit_at(after, mapped - 1).isHighSurrogate() &&
        unit_at(after, mapped).isLowSurrogate())
        --mapped;
    return int(mapped);
}
