// How many notes carry each tag: read once by the window, which then keeps
// the counts itself as notes change.

#include "store/database.h"

#include "store/statement.h"

#include <QHash>

using namespace store_detail;

QList<std::pair<QString, qint64>> NoteRepository::tag_counts()
{
    // Each distinct tag text once with its number of notes, from the tag
    // index alone.
    Statement select(*_statements, _require_open(),
                     "SELECT tags, count(*) FROM notes WHERE tags != '' GROUP BY tags");
    QHash<QString, qint64> counts;
    while (select.step()) {
        const qint64 notes = select.integer(1);
        for (const QString &name : parse_tags(select.text(0)))
            counts[name] += notes;
    }
    QList<std::pair<QString, qint64>> result;
    result.reserve(counts.size());
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        result.append({it.key(), it.value()});
    return result;
}
