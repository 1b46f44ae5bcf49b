#pragma once

// Where a caret lands when the text it stood in is replaced by another
// version of it (a note reloaded after another program changed it).

#include "common/textslices.h"

#include <QString>

// `position` (UTF-16 units) in `before`, mapped into `after`: within the text
// both versions share at their start it stays put; within the text they share
// at their end it keeps its distance from the end; in between it goes to
// where the two start to differ, since what the caret follows there (the
// words just typed) is what the other version lacks. The result never splits
// a surrogate pair.
int map_caret(const QString &before, const QString &after, int position);
// The same for texts kept in slices, walked as they are: a long note's text
// is never joined for it.
int map_caret(const TextSlices &before, const TextSlices &after, int position);
