// The note list's rows: every field but the body, and the body's start.
//
// Two indexes, one per sort order, hold everything a row shows, the body's
// start included, in list order: listing a view reads them alone and never
// the bodies, whose full size SQLite would otherwise read (and walk past to
// reach the columns after them). They are partial indexes over a condition
// every row meets: only statements that state that condition use them. The
// planner would otherwise take them for `list`'s join with the full-text
// index too, guessing that a flag narrows the notes to a few, and then run
// the full-text query once per note.
//
// Two more hold only a row's place (flags, sort key, id), a sixth of the
// size: walking every place of a long list reads them, under a condition of
// their own. A library without them lists its places from the wide ones.

#include "store/database.h"

#include "common/errors.h"
#include "common/text.h"
#include "store/fulltextindex.h"
#include "store/listquery.h"
#include "store/statement.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <new>
#include <string>
#include <vector>

using namespace store_detail;

namespace {

// The condition of the list indexes; true for every row.
constexpr const char *EVERY_ROW = "(n.created_at IS NOT NULL OR n.created_at IS NULL)";

constexpr const char *LIST_INDEXES[] = {
    "CREATE INDEX IF NOT EXISTS notes_list_modified ON notes(archived, pinned, updated_at, id, "
    "created_at, title, tags, substr(body, 1, 120)) "
    "WHERE created_at IS NOT NULL OR created_at IS NULL",
    "CREATE INDEX IF NOT EXISTS notes_list_newest ON notes(archived, pinned, created_at, id, "
    "updated_at, title, tags, substr(body, 1, 120)) "
    "WHERE created_at IS NOT NULL OR created_at IS NULL",
    "CREATE INDEX IF NOT EXISTS notes_places_modified ON notes(archived, pinned, updated_at, id) "
    "WHERE archived + pinned IS NOT NULL OR archived + pinned IS NULL",
    "CREATE INDEX IF NOT EXISTS notes_places_newest ON notes(archived, pinned, created_at, id) "
    "WHERE archived + pinned IS NOT NULL OR archived + pinned IS NULL",
};

// The condition of the place indexes; true for every row. SQLite takes any
// comparison of a column as proof that the column is not null, so a
// condition on a column alone would let every list statement use these
// indexes. Saves change neither flag: they leave the newest order's alone.
constexpr const char *EVERY_PLACE =
    "(n.archived + n.pinned IS NOT NULL OR n.archived + n.pinned IS NULL)";

// How many indexes of sqlite_master bear these names.
int indexes_named(StatementCache &statements, sqlite3 *db, const char *names)
{
    Statement indexes(statements, db,
                      std::string("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND "
                                  "name IN (") +
                          names + ")");
    return indexes.step() ? int(indexes.integer(0)) : 0;
}

// After a write interrupted the making of an index, it starts again once
// writes have paused this long: typing saves about every second.
std::atomic<int> list_index_quiet_ms{2000};

static_assert(NoteListRow::BODY_START_LENGTH == 120, "the indexes hold the body's first 120");

// The row's columns; the body's start is the indexed expression itself.
constexpr const char *ROW_COLUMNS = "SELECT n.id, n.title, n.tags, substr(n.body, 1, 120), "
                                    "length(substr(n.body, 1, 120)) < 120, n.created_at, "
                                    "n.updated_at, n.pinned, n.archived ";
const std::string COLUMNS = std::string(ROW_COLUMNS) + "FROM notes n WHERE ";
// The same from the list index alone, found by its key: SQLite reads the
// whole of a body to cut its start from it (50 MB for one row).
const std::string INDEXED_COLUMNS = std::string(ROW_COLUMNS) +
                                    "FROM notes n INDEXED BY notes_list_modified WHERE "
                                    "n.archived = ? AND n.pinned = ? AND n.updated_at = ? AND "
                                    "n.id = ? AND ";

// Whether the list index holds a note under this key.
const std::string KEY_PROBE = std::string("SELECT 1 FROM notes n INDEXED BY notes_list_modified "
                                          "WHERE n.archived = ? AND n.pinned = ? AND "
                                          "n.updated_at = ? AND n.id = ? AND ") +
                              EVERY_ROW;

// Up to this many search results are read note by note; more are picked
// out of a walk along the list index.
constexpr qsizetype SEEK_LIMIT = 1000;

NoteListRow read_row(const Statement &select)
{
    NoteListRow row;
    row.id = select.integer(0);
    row.title = select.text(1);
    row.tags = select.text(2);
    row.body_start = select.text(3);
    row.body_whole = select.integer(4) != 0;
    row.created_at = select.text(5);
    row.updated_at = select.text(6);
    row.pinned = int(select.integer(7));
    row.archived = int(select.integer(8));
    return row;
}

} // namespace

// Above this many notes, adding the list indexes at open would keep the
// library from opening for seconds: the caller adds them with a progress
// indication (create_list_indexes), and lists work without them meanwhile.
namespace {
std::atomic<qint64> index_at_open_limit{50000};
} // namespace

void NoteRepository::_create_list_indexes()
{
    sqlite3 *db = _require_open();
    if (list_indexes_complete())
        return;
    {
        // Counted no further than the limit: a large library opens at once.
        Statement count(*_statements, db, "SELECT count(*) FROM (SELECT 1 FROM notes LIMIT ?)");
        const qint64 limit = index_at_open_limit;
        count.bind(1, limit + 1);
        if (count.step() && count.integer(0) > limit)
            return;
    }
    for (const char *sql : LIST_INDEXES)
        execute(db, sql);
}

bool NoteRepository::list_indexes_ready()
{
    return indexes_named(*_statements, _require_open(),
                         "'notes_list_modified', 'notes_list_newest'") == 2;
}

bool NoteRepository::list_indexes_complete()
{
    return indexes_named(*_statements, _require_open(),
                         "'notes_list_modified', 'notes_list_newest', 'notes_places_modified', "
                         "'notes_places_newest'") == int(std::size(LIST_INDEXES));
}

bool NoteRepository::create_list_indexes(const QString &path, const std::function<bool()> &stopped)
{
    // A connection of its own, so another thread may run it while the
    // store's connection is in use.
    NoteRepository store(path, Access::Opened);
    sqlite3 *db = store._require_writable();
    // An index is made in one statement that holds the write lock
    // throughout (a minute for a million notes): it gives way to every save
    // and is made again from the start once saves pause. Each one made stays.
    YieldingWork work(db, stopped);
    for (const char *sql : LIST_INDEXES) {
        while (!work.run(sql)) {
            if (!work.wait_for_pause(list_index_quiet_ms))
                return false;
        }
    }
    return true;
}

qint64 NoteRepository::set_list_indexes_at_open_limit(qint64 notes)
{
    return index_at_open_limit.exchange(notes);
}

int NoteRepository::set_list_index_quiet_ms(int ms)
{
    return list_index_quiet_ms.exchange(ms);
}

QList<NoteListRow> NoteRepository::list_rows(const QString &query, const QString &view,
                                             const QString &sort_by, bool search_archived,
                                             int limit)
{
    QList<NoteListRow> rows;
    for_each_list_row(query, view, sort_by, search_archived, limit,
                      [&rows](const NoteListRow &row) { rows.append(row); });
    return rows;
}

namespace {

// The columns of a place; the sort column follows.
constexpr const char *PLACE_COLUMNS = "SELECT n.id, n.pinned, ";

// A search that finds most notes of a large library (a word's first letter)
// reads its pages without reading every id it finds, which at a million notes
// costs ten times a page: the list is walked in order and the index asked
// about each note. Its lowest ids tell whether that pays: when this many of
// them are over half of the ids up to the last, and the library holds more
// than LARGE_LIBRARY ids.
constexpr qsizetype SAMPLED_MATCHES = 2000;
constexpr qint64 LARGE_LIBRARY = 200000;
// Notes asked about per row of the page before giving up on the walk.
constexpr int PROBES_PER_ROW = 4;

qint64 highest_id(StatementCache &statements, sqlite3 *db)
{
    Statement last(statements, db, "SELECT max(id) FROM notes");
    return last.step() ? last.integer(0) : 0;
}

// The ids a full-text query finds, ascending, as FTS5 keeps them: cheaper to
// collect than a hash set when a common word finds a third of the notes, and
// searched by halving. Only the lowest when `most`.
struct Matches {
    std::vector<qint64> ids;
    // The query finds most notes of a large library.
    bool most = false;
};

// Collects the ids a statement's rows give into the list bound as its
// second argument: stepped row by row, each of a million rows takes SQLite's
// connection lock twice, over a quarter of the time the search took.
constexpr const char *COLLECTED_IDS = "scrivelark_collected_ids";
// Room set aside for the ids at most, however high they go.
constexpr qint64 RESERVED_AT_MOST = 4000000;

void collect_id(sqlite3_context *context, int, sqlite3_value **values)
{
    auto *ids = static_cast<std::vector<qint64> *>(sqlite3_value_pointer(values[1], COLLECTED_IDS));
    if (!ids)
        return sqlite3_result_error(context, "collected_ids needs a list to fill", -1);
    try {
        ids->push_back(sqlite3_value_int64(values[0]));
    } catch (const std::bad_alloc &) {
        sqlite3_result_error_nomem(context);
    }
}

void collected_ids(sqlite3_context *context)
{
    sqlite3_result_null(context);
}

// Every id a full-text query finds, ascending, read in one step.
std::vector<qint64> read_all_matches(StatementCache &statements, sqlite3 *db, const QString &match)
{
    // Ids are never used twice: the highest bounds how many are found, and
    // room never written holds no memory. Gathered elsewhere and copied, or
    // grown by doubling, the list was held twice over at its largest.
    std::vector<qint64> ids;
    ids.reserve(std::size_t(std::clamp<qint64>(highest_id(statements, db), 0, RESERVED_AT_MOST)));
    Statement select(statements, db,
                     "SELECT collected_ids(rowid, ?) FROM notes_fts WHERE notes_fts MATCH ?");
    select.bind_pointer(1, &ids, COLLECTED_IDS).bind(2, match);
    select.step();
    // FTS5 hands its rows over in id order; the callers rely on it.
    if (!std::is_sorted(ids.begin(), ids.end()))
        std::sort(ids.begin(), ids.end());
    return ids;
}

// One run of the query: FTS5 merges the lists of every word a prefix stands
// for before the first id comes out, so it is not run twice.
Matches read_matches(StatementCache &statements, sqlite3 *db, const QString &match,
                     bool stop_at_most)
{
    Matches found;
    // Asking the index about notes one at a time pays only with its prefix
    // index: in an older index each question merges the lists of every word
    // the prefix stands for (2 s at a million notes), so all are read at once.
    stop_at_most = stop_at_most && full_text_index_current(db);
    if (!stop_at_most) {
        found.ids = read_all_matches(statements, db, match);
        return found;
    }
    Statement select(statements, db,
                     "SELECT rowid FROM notes_fts WHERE notes_fts MATCH ? ORDER BY rowid");
    select.bind(1, match);
    while (select.step()) {
        found.ids.push_back(select.integer(0));
        if (stop_at_most && qsizetype(found.ids.size()) == SAMPLED_MATCHES &&
            found.ids.back() <= 2 * SAMPLED_MATCHES) {
            if (highest_id(statements, db) > LARGE_LIBRARY) {
                found.most = true;
                break;
            }
        }
    }
    return found;
}

// The ids of the first `limit` notes in the list's order from after `after`
// that the search finds, whose lowest ids are `lowest`. No value when more
// than a few notes per row had to be asked about.
std::optional<std::vector<qint64>> page_matches(StatementCache &statements, sqlite3 *db,
                                                const ListQuery &list,
                                                const std::optional<NoteListPlace> &after,
                                                int limit, const std::vector<qint64> &lowest)
{
    std::string sql =
        std::string("SELECT n.id FROM notes n WHERE ") + EVERY_ROW + " AND " + list.condition;
    if (after)
        sql += std::string(" AND (n.pinned, ") + list.column + ", n.id) < (?, ?, ?)";
    sql += list_order(list.column);
    Statement walk(statements, db, sql);
    if (after)
        walk.bind_all(qint64(after->pinned), after->sort_key, after->id);
    std::vector<qint64> page;
    for (int probes = 0; qsizetype(page.size()) < limit && walk.step();) {
        const qint64 id = walk.integer(0);
        // The lowest ids are known; above them the index is asked.
        bool found = false;
        if (id <= lowest.back()) {
            found = std::binary_search(lowest.begin(), lowest.end(), id);
        } else {
            if (++probes > PROBES_PER_ROW * limit)
                return std::nullopt;
            Statement probe(statements, db,
                            "SELECT 1 FROM notes_fts WHERE notes_fts MATCH ? AND rowid = ?");
            probe.bind_all(list.match, id);
            found = probe.step();
        }
        if (found)
            page.push_back(id);
    }
    std::sort(page.begin(), page.end());
    return page;
}

// Steps through the list's notes in order, from after `after` when given, and
// hands `take` each statement row, whose first column is the note's id; the
// columns are `selected`'s. At most `limit` rows when it is not negative. A
// search uses `matches` when given (all the ids its query finds) instead of
// running the full-text query again. A walk along the list order goes
// through `places_index` when given, which must hold every column selected.
void walk_list(StatementCache &statements, sqlite3 *db, const ListQuery &list,
               const std::string &selected, const std::optional<NoteListPlace> &after, int limit,
               const std::vector<qint64> *matches,
               const std::function<void(const Statement &)> &take,
               const char *places_index = nullptr)
{
    const std::string columns = selected + "FROM notes n WHERE ";
    const std::string walked = places_index ? selected + "FROM notes n INDEXED BY " + places_index +
                                                  " WHERE " + EVERY_PLACE
                                            : columns + EVERY_ROW;
    std::string order = list_order(list.column) + " LIMIT ?";
    // The next page starts below the last place read: a range of the index.
    if (after)
        order = std::string(" AND (n.pinned, ") + list.column + ", n.id) < (?, ?, ?)" + order;

    std::string sql;
    QByteArray ids;
    // With many search results, the view's rows are walked in list order and
    // those the full-text query found are kept: cheaper than looking each up.
    std::vector<qint64> read;
    bool walk = false;
    if (list.match.isEmpty()) {
        sql = walked + " AND " + list.condition + order;
    } else {
        if (!matches) {
            const bool one_page = limit >= 0 && limit <= SEEK_LIMIT;
            Matches found = read_matches(statements, db, list.match, one_page && list.seekable);
            std::optional<std::vector<qint64>> page;
            if (found.most)
                page = page_matches(statements, db, list, after, limit, found.ids);
            if (page)
                read = std::move(*page);
            else if (found.most)
                read = read_matches(statements, db, list.match, false).ids;
            else
                read = std::move(found.ids);
            matches = &read;
        }
        const std::vector<qint64> &found = *matches;
        if (found.empty())
            return;
        walk = qsizetype(found.size()) > SEEK_LIMIT;
        if (walk) {
            sql = walked + " AND " + list.condition + order;
        } else {
            ids = "[";
            for (const qint64 id : std::as_const(found))
                ids += QByteArray::number(id) + ',';
            ids.back() = ']';
            sql =
                columns + list.condition + " AND n.id IN (SELECT value FROM json_each(?))" + order;
        }
    }

    Statement select(statements, db, sql);
    int index = 0;
    if (!ids.isEmpty())
        select.bind(++index, QString::fromLatin1(ids));
    if (after) {
        select.bind(++index, qint64(after->pinned));
        select.bind(++index, after->sort_key);
        select.bind(++index, after->id);
    }
    select.bind(++index, walk ? qint64(-1) : qint64(limit));
    int taken = 0;
    while ((limit < 0 || taken < limit) && select.step()) {
        // Only the id is read of a row the search did not find.
        if (walk && !std::binary_search(matches->begin(), matches->end(), select.integer(0)))
            continue;
        take(select);
        ++taken;
    }
}

} // namespace

void store_detail::add_list_functions(sqlite3 *db)
{
    const int rc =
        sqlite3_create_function_v2(db, "collected_ids", 2, SQLITE_UTF8 | SQLITE_DIRECTONLY, nullptr,
                                   nullptr, &collect_id, &collected_ids, nullptr);
    if (rc != SQLITE_OK)
        raise_error(db, rc);
}

void NoteRepository::for_each_list_row(const QString &query, const QString &view,
                                       const QString &sort_by, bool search_archived, int limit,
                                       const std::function<void(const NoteListRow &)> &take)
{
    walk_list(*_statements, _require_open(), list_query(query, view, sort_by, search_archived),
              ROW_COLUMNS, std::nullopt, limit, nullptr,
              [&take](const Statement &row) { take(read_row(row)); });
}

const char *NoteRepository::_places_index(const QString &sort_by)
{
    const bool newest = sort_by == QLatin1String("newest");
    const char *index = newest ? "notes_places_newest" : "notes_places_modified";
    bool &seen = newest ? _places_newest_seen : _places_modified_seen;
    if (seen)
        return index;
    Statement exists(*_statements, _require_open(),
                     "SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = ?");
    exists.bind(1, QString::fromLatin1(index));
    seen = exists.step();
    return seen ? index : nullptr;
}

QList<NoteListPlace> NoteRepository::list_places(const QString &query, const QString &view,
                                                 const QString &sort_by, bool search_archived,
                                                 const std::optional<NoteListPlace> &after,
                                                 int limit, const std::vector<qint64> *matches)
{
    QList<NoteListPlace> places;
    for_each_list_place(query, view, sort_by, search_archived, after, limit, matches,
                        [&places](qint64 id, int pinned, std::string_view sort_key) {
                            places.append({id, pinned,
                                           text::from_utf8(QByteArrayView(
                                               sort_key.data(), qsizetype(sort_key.size())))});
                        });
    return places;
}

void NoteRepository::for_each_list_place(
    const QString &query, const QString &view, const QString &sort_by, bool search_archived,
    const std::optional<NoteListPlace> &after, int limit, const std::vector<qint64> *matches,
    const std::function<void(qint64 id, int pinned, std::string_view sort_key)> &take)
{
    const ListQuery list = list_query(query, view, sort_by, search_archived);
    const auto walk = [&](const char *index) {
        walk_list(
            *_statements, _require_open(), list, std::string(PLACE_COLUMNS) + list.column + " ",
            after, limit, matches,
            [&take](const Statement &row) {
                take(row.integer(0), int(row.integer(1)), row.bytes(2));
            },
            index);
    };
    const char *index = _places_index(sort_by);
    try {
        walk(index);
    } catch (const DatabaseError &) {
        // An index found before and dropped since through another connection
        // fails the statement before its first row: looked for again.
        if (!index)
            throw;
        _places_modified_seen = _places_newest_seen = false;
        if (_places_index(sort_by))
            throw;
        walk(nullptr);
    }
}

std::optional<std::vector<qint64>> NoteRepository::search_matches(const QString &query, bool whole)
{
    const ListQuery list =
        list_query(query, QStringLiteral("all"), QStringLiteral("modified"), false);
    if (list.match.isEmpty())
        return std::nullopt;
    Matches found =
        read_matches(*_statements, _require_open(), list.match, list.seekable && !whole);
    if (found.most)
        return std::nullopt;
    return std::move(found.ids);
}

qint64 NoteRepository::highest_note_id()
{
    return highest_id(*_statements, _require_open());
}

QList<NoteListRow> NoteRepository::list_rows_of(const QList<NoteListPlace> &places,
                                                const QString &sort_by)
{
    const ListQuery list = list_query(QString(), QStringLiteral("all"), sort_by, false);
    QList<NoteListRow> rows;
    if (places.isEmpty())
        return rows;
    sqlite3 *db = _require_open();
    QList<qint64> missed;
    if (list_indexes_ready()) {
        // Found by its key in the list index, which holds the body's start:
        // read from the notes, a body is read whole to cut its start (a
        // 50 MB note among the rows of a screen cost a second). Both flags
        // are 0 or 1 as this program writes them; any other row, or one whose
        // key changed since its place was read, is read from the notes.
        const std::string index =
            sort_by == QLatin1String("newest") ? "notes_list_newest" : "notes_list_modified";
        const std::string sql =
            std::string(ROW_COLUMNS) + "FROM notes n INDEXED BY " + index + " WHERE " + EVERY_ROW +
            " AND n.archived IN (0, 1) AND n.pinned = ? AND " + list.column + " = ? AND n.id = ?";
        for (const NoteListPlace &place : places) {
            Statement select(*_statements, db, sql);
            select.bind_all(qint64(place.pinned), place.sort_key, place.id);
            if (select.step())
                rows.append(read_row(select));
            else
                missed.append(place.id);
        }
    } else {
        for (const NoteListPlace &place : places)
            missed.append(place.id);
    }
    if (missed.isEmpty())
        return rows;
    QByteArray ids = "[";
    for (const qint64 id : std::as_const(missed))
        ids += QByteArray::number(id) + ',';
    ids.back() = ']';
    Statement select(*_statements, db,
                     std::string(COLUMNS) + "n.id IN (SELECT value FROM json_each(?))");
    select.bind(1, QString::fromLatin1(ids));
    while (select.step())
        rows.append(read_row(select));
    return rows;
}

std::optional<NoteListRow> NoteRepository::list_row(qint64 note_id, const QString &query,
                                                    const QString &view, const QString &sort_by,
                                                    bool search_archived, const Note *known)
{
    const ListQuery list = list_query(query, view, sort_by, search_archived);
    sqlite3 *db = _require_open();
    std::optional<NoteListRow> found;
    if (list_indexes_ready()) {
        // The row's key in the list index: taken from `known` when the index
        // holds it; else read, and the columns after the body cost a walk
        // along its pages, not a copy.
        qint64 archived = 0, pinned = 0;
        QString updated_at;
        bool key_found = false;
        if (known && known->id() == note_id) {
            Statement probe(*_statements, db, KEY_PROBE);
            probe.bind_all(qint64(known->archived()), qint64(known->pinned()), known->updated_at(),
                           note_id);
            key_found = probe.step();
            if (key_found) {
                archived = known->archived();
                pinned = known->pinned();
                updated_at = known->updated_at();
            }
        }
        if (!key_found) {
            Statement key(*_statements, db,
                          "SELECT archived, pinned, updated_at FROM notes WHERE id = ?");
            key.bind(1, note_id);
            if (!key.step())
                return std::nullopt;
            archived = key.integer(0);
            pinned = key.integer(1);
            updated_at = key.text(2);
        }
        Statement select(*_statements, db, INDEXED_COLUMNS + EVERY_ROW + " AND " + list.condition);
        select.bind_all(archived, pinned, updated_at, note_id);
        if (select.step())
            found = read_row(select);
    } else {
        Statement select(*_statements, db, COLUMNS + "n.id = ? AND " + list.condition);
        select.bind(1, note_id);
        if (select.step())
            found = read_row(select);
    }
    if (!found)
        return std::nullopt;
    NoteListRow row = std::move(*found);
    if (!list.match.isEmpty()) {
        Statement match(*_statements, db,
                        "SELECT 1 FROM notes_fts WHERE notes_fts MATCH ? AND rowid = ?");
        match.bind_all(list.match, note_id);
        if (!match.step())
            return std::nullopt;
    }
    return row;
}
