#pragma once

// The link rule backlinks count by, applied to a body as SQLite stores it.
// Internal to the store.

#include <QString>

#include <string_view>

namespace store_detail {

// Whether the UTF-8 `body` holds a link whose text, trimmed and fully
// case-folded, is `key`. A link is "[[", one or more characters other than
// "[", "]" and a line feed, then "]]"; links are taken left to right without
// overlap, so "[[a [[b]]" links to b alone. The bytes are searched and only
// link texts are decoded, as they would be in the decoded body: the three
// delimiters are ASCII and never part of a longer UTF-8 sequence.
//
// It differs on purpose from the editor's NOTE_LINK_PATTERN
// (editing/editor_patterns.cpp: what a click in the text opens) and from the
// excerpt's pattern (app/backlinkexcerpt.cpp: one known title found in
// flattened text); do not merge the three.
bool links_to(std::string_view body, const QString &key);

} // namespace store_detail
