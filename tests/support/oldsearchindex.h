#pragma once

// A library's full-text table put back in the form versions before the
// prefix index made it, filled from the notes.

namespace test_support {

inline constexpr const char *OLD_SEARCH_INDEX =
    "DROP TABLE notes_fts;"
    "CREATE VIRTUAL TABLE notes_fts USING fts5(\n"
    "title, tags, body, content='notes', content_rowid='id'\n);"
    "INSERT INTO notes_fts(notes_fts) VALUES ('rebuild');";

} // namespace test_support
