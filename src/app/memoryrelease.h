#pragma once

// Gives memory the program has freed back to the system a moment after a
// large note was left. glibc keeps freed blocks inside its heaps, the worker
// threads' heaps included, until asked to return them: without this, the
// memory a 50 MB note took stays with the program after it is closed.

#include <QObject>

class QTimer;

class MemoryRelease : public QObject {
public:
    // Long enough for the threads that worked on the note (spell check,
    // preview) to have dropped it; short enough that a user leaving a large
    // note sees the memory go.
    static constexpr int DELAY_MS = 1000;
    // A note of at least this many characters is large.
    static constexpr qsizetype LARGE_NOTE_CHARACTERS = qsizetype(1) << 20;

    explicit MemoryRelease(QObject *parent);

    // Called when the text of a note shown, `characters` long, was replaced.
    void text_dropped(qsizetype characters);
    // True while a release waits to run.
    bool pending() const;

private:
    QTimer *_timer;
};

// Returns to the system what the process has freed, in every heap.
void release_freed_memory();
