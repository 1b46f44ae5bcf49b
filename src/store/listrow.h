#pragma once

// What the note list shows of a note: every field but the body, of which
// only the start is read.

#include <QString>

class NoteListRow {
public:
    // Code points of the body read for a row (SQLite's count of characters).
    static constexpr int BODY_START_LENGTH = 120;

    qint64 id = 0;
    QString title;
    QString tags;
    // The body's first BODY_START_LENGTH code points, or the whole body.
    QString body_start;
    // body_start is known to be the whole body (a body of exactly
    // BODY_START_LENGTH code points is not known to be).
    bool body_whole = false;
    QString created_at;
    QString updated_at;
    int pinned = 0;
    int archived = 0;

    friend bool operator==(const NoteListRow &, const NoteListRow &) = default;
};

// A note's place in a list: what the list order compares. The list is in
// descending order of (pinned, sort_key, id), sort_key being the text of the
// sort column.
class NoteListPlace {
public:
    qint64 id = 0;
    int pinned = 0;
    QString sort_key;

    friend bool operator==(const NoteListPlace &, const NoteListPlace &) = default;
};
