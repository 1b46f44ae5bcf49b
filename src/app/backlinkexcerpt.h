#pragma once

// The one-line excerpt shown under a backlink: the linking note's body, its
// white space flattened, cut around the first link to the target.

#include <QString>

// The flattened body (white-space runs as single spaces, ends trimmed) from
// `limit / 2` code points before the first "[[ target ]]" (optional white
// space inside the brackets, letter case ignored) to as many after it, with
// "…" where text was cut. Without such a link: the first `limit` code points.
QString backlink_excerpt(const QString &body, const QString &target_title, int limit = 100);
