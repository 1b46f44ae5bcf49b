#pragma once

// User text (titles, tags, bodies, paths) shown as written, never as rich text.

#include <QString>

// A tool tip that shows text as written: Qt renders a tool tip that looks like
// HTML as rich text, so such text becomes an escaped paragraph that keeps its
// line breaks and runs of blanks.
QString plain_tool_tip(const QString &text);

// A button's or menu action's text that shows as written: "&" would
// otherwise mark a keyboard shortcut and vanish, so it is doubled.
QString literal_label(const QString &text);

// At most `code_points` code points of `text`, followed by "…" when text was
// left off: a window title or a list row shows a bounded prefix instead of
// laying out megabytes.
QString elided_text(const QString &text, qsizetype code_points);

// The most of a note's title a window title shows.
inline constexpr qsizetype WINDOW_TITLE_CODE_POINTS = 200;
