#pragma once

// The tag completion words of the window: every tag name in the store, read
// once and then kept current from each change of a note's tags, so opening
// a note never reads the tags of every note.

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

class NoteRepository;

class TagCache {
public:
    // Every tag name, in code-point order; read from the store the first
    // time. Throws what the store throws.
    QStringList names(NoteRepository &store);
    // A note's stored tag text went from `before` to `after` (an empty text
    // for a note created or deleted).
    void change(const QString &before, const QString &after);
    // Another writer changed notes: the next names() reads the store again.
    void invalidate()
    {
        _counts.reset();
        _sorted.reset();
    }

private:
    // Notes per tag name; no value before the first read.
    std::optional<QHash<QString, qint64>> _counts;
    // names() as last sorted; no value once a name came or went.
    std::optional<QStringList> _sorted;
};
