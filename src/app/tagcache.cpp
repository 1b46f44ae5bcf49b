#include "app/tagcache.h"

#include "common/text.h"
#include "store/database.h"

#include <algorithm>

QStringList TagCache::names(NoteRepository &store)
{
    if (!_counts) {
        const QList<std::pair<QString, qint64>> read = store.tag_counts();
        // Sized once: a library of a million tag names rehashed them all
        // several times over.
        QHash<QString, qint64> counts;
        counts.reserve(read.size());
        for (const auto &[name, notes] : read)
            counts.insert(name, notes);
        _counts = std::move(counts);
        _sorted.reset();
    }
    if (!_sorted) {
        QStringList sorted = _counts->keys();
        std::sort(sorted.begin(), sorted.end(), [](const QString &a, const QString &b) {
            return text::compare_code_points(a, b) < 0;
        });
        _sorted = std::move(sorted);
    }
    return *_sorted;
}

void TagCache::change(const QString &before, const QString &after)
{
    // Before the first read there is nothing to keep: the read sees the change.
    if (!_counts || before == after)
        return;
    for (const QString &name : parse_tags(before)) {
        auto found = _counts->find(name);
        if (found != _counts->end() && --*found <= 0) {
            _counts->erase(found);
            _sorted.reset();
        }
    }
    for (const QString &name : parse_tags(after)) {
        qint64 &notes = (*_counts)[name];
        if (notes++ == 0)
            _sorted.reset();
    }
}
