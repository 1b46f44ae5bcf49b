#pragma once

// User text (titles, tags, bodies, paths) shown as written, never as rich text.

#include <QString>

// A tool tip that shows text as written: Qt renders a tool tip that looks like
// HTML as rich text, so such text becomes an escaped paragraph that keeps its
// line breaks and runs of blanks.
QString plain_tool_tip(const QString &text);
