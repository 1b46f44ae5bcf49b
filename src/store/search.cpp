// Creating notes and finding them: by id, by link title, by backlink and by
// view, sort order and full-text terms.

#include "store/database.h"

#include "common/errors.h"
#include "common/text.h"
#include "store/linkcandidates.h"
#include "store/linkscan.h"
#include "store/listquery.h"
#include "store/statement.h"

#include <QRegularExpression>

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

using namespace store_detail;

namespace {

constexpr std::array<std::pair<const char *, const char *>, 3> VIEWS = {{
    {"all", "n.archived = 0"},
    {"pinned", "n.archived = 0 AND n.pinned = 1"},
    {"archived", "n.archived = 1"},
}};

constexpr std::array<std::pair<const char *, const char *>, 2> SORTS = {{
    {"modified", "n.updated_at"},
    {"newest", "n.created_at"},
}};

template <typename Table> const char *look_up(const Table &table, const QString &name)
{
    for (const auto &[key, value] : table)
        if (name == QLatin1String(key))
            return value;
    return nullptr;
}

// A search term: a run of word characters (letters, numbers, underscore) and hyphens.
const QRegularExpression &term_pattern()
{
    static const QRegularExpression pattern(QStringLiteral("(?:%1|-)+").arg(text::WORD_CLASS),
                                            QRegularExpression::UseUnicodePropertiesOption);
    return pattern;
}

// The note a link with a title opens: the same title in any letter case, the
// most recently updated first.
constexpr const char *LINK_TARGET = "SELECT id FROM notes WHERE title = ? COLLATE NOCASE "
                                    "ORDER BY updated_at DESC, id DESC LIMIT 1";
// The notes of that title, from the title index alone.
constexpr const char *TITLE_HOLDERS = "SELECT id FROM notes WHERE title = ? COLLATE NOCASE LIMIT 2";

// The id of the note LINK_TARGET finds for the trimmed `title`. The update
// times it orders by are stored after the body, so reading one walks the
// whole of a long body: they are compared only when two notes share the title.
std::optional<qint64> link_target(StatementCache &statements, sqlite3 *db, const QString &title)
{
    Statement holders(statements, db, TITLE_HOLDERS);
    holders.bind(1, title);
    if (!holders.step())
        return std::nullopt;
    const qint64 only = holders.integer(0);
    if (!holders.step())
        return only;
    Statement newest(statements, db, LINK_TARGET);
    newest.bind(1, title);
    if (!newest.step())
        return std::nullopt;
    return newest.integer(0);
}

// The terms of a query. A term of hyphens and underscores alone holds no word
// for the full-text index and would match nothing, so it is left out: the
// query "Meeting - 2024" searches for Meeting and 2024.
QStringList search_terms(const QString &query)
{
    QStringList terms;
    auto matches = term_pattern().globalMatch(text::replace_lone_surrogates(query));
    while (matches.hasNext()) {
        QString term = matches.next().captured();
        const bool has_word =
            std::any_of(term.cbegin(), term.cend(), [](QChar c) { return c != u'-' && c != u'_'; });
        if (has_word)
            terms.append(std::move(term));
    }
    return terms;
}

QString match_expression(const QStringList &terms)
{
    QStringList phrases;
    for (const QString &term : terms)
        phrases.append(QLatin1Char('"') + term + QStringLiteral("\"*"));
    return phrases.join(QStringLiteral(" AND "));
}

} // namespace

Note NoteRepository::create(const QString &title)
{
    return _insert_note(title, QString(), QString());
}

Note NoteRepository::_insert_note(const QString &title, const QString &tags, const QString &body)
{
    sqlite3 *db = _require_writable();
    WriteScope scope(db, _rollback_failure);
    const QString now = _stamp();
    Statement insert(*_statements, db,
                     "INSERT INTO notes (title, tags, body, created_at, updated_at) "
                     "VALUES (?, ?, ?, ?, ?)");
    insert.bind_all(title, tags, body, now, now).write();
    const qint64 id = sqlite3_last_insert_rowid(db);
    scope.commit();
    // Text without lone surrogates reads back exactly as written: a long
    // body (a conflict's copy) is not read again just to hand it back.
    if (!text::has_lone_surrogate(title) && !text::has_lone_surrogate(tags) &&
        !text::has_lone_surrogate(body))
        return Note(id, title, tags, body, now, now, 0, 0);
    return get(id);
}

Note NoteRepository::get(qint64 note_id)
{
    sqlite3 *db = _require_open();
    Statement select(*_statements, db, "SELECT * FROM notes WHERE id = ?");
    select.bind(1, note_id);
    if (!select.step())
        throw NotFoundError(QStringLiteral("Note %1 does not exist").arg(note_id));
    return select.note();
}

NoteRepository::NoteHead NoteRepository::get_head(qint64 note_id)
{
    sqlite3 *db = _require_open();
    // The columns after the body cost a walk along its pages, not a copy.
    Statement select(*_statements, db,
                     "SELECT id, title, tags, '' AS body, created_at, updated_at, pinned, archived "
                     "FROM notes WHERE id = ?");
    select.bind(1, note_id);
    if (!select.step())
        throw NotFoundError(QStringLiteral("Note %1 does not exist").arg(note_id));
    return {select.note(), stored_bytes(db, "notes", "body", note_id)};
}

std::optional<qint64> NoteRepository::find_id_by_title(const QString &title)
{
    sqlite3 *db = _require_open();
    return link_target(*_statements, db, text::trim(title));
}

std::optional<Note> NoteRepository::find_by_title(const QString &title)
{
    const std::optional<qint64> note_id = find_id_by_title(title);
    if (!note_id)
        return std::nullopt;
    sqlite3 *db = _require_open();
    Statement select(*_statements, db, "SELECT * FROM notes WHERE id = ?");
    select.bind(1, *note_id);
    if (!select.step())
        return std::nullopt;
    return select.note();
}

bool NoteRepository::title_shared(qint64 note_id, const QString &title)
{
    sqlite3 *db = _require_open();
    Statement other(*_statements, db,
                    "SELECT 1 FROM notes WHERE title = ? COLLATE NOCASE AND id != ? LIMIT 1");
    other.bind_all(text::trim(title), note_id);
    return other.step();
}

QList<Note> NoteRepository::backlinks(qint64 note_id, bool include_archived)
{
    QList<Note> notes;
    _find_backlinks(note_id, include_archived, nullptr, &notes);
    return notes;
}

QList<qint64> NoteRepository::backlink_ids(qint64 note_id, bool include_archived)
{
    QList<qint64> ids;
    _find_backlinks(note_id, include_archived, &ids, nullptr);
    return ids;
}

std::optional<QList<qint64>>
NoteRepository::backlink_ids_within(qint64 note_id, bool include_archived, qint64 longest_body)
{
    QList<qint64> ids;
    if (!_find_backlinks(note_id, include_archived, &ids, nullptr, longest_body))
        return std::nullopt;
    return ids;
}

namespace {

// Reads the bodies of the notes a backlink search looks at through one
// handle moved from row to row: its size is known before a byte is read.
class BodyReader {
public:
    BodyReader(StatementCache &statements, sqlite3 *db) : _statements(statements), _db(db) {}
    ~BodyReader() { sqlite3_blob_close(_blob); }
    BodyReader(const BodyReader &) = delete;
    BodyReader &operator=(const BodyReader &) = delete;

    // The body of note `id`, or no value when it is longer than `longest`
    // bytes (then nothing of it is read).
    std::optional<std::string_view> read(qint64 id, qint64 longest)
    {
        const int rc = _blob ? sqlite3_blob_reopen(_blob, id)
                             : sqlite3_blob_open(_db, "main", "notes", "body", id, 0, &_blob);
        if (rc != SQLITE_OK) {
            // A value that is no text (written by another program) is read
            // as its text, as a statement reads it.
            Statement select(_statements, _db, "SELECT body FROM notes WHERE id = ?");
            select.bind(1, id);
            _buffer = select.step() ? std::string(select.bytes(0)) : std::string();
            return std::string_view(_buffer);
        }
        const int size = sqlite3_blob_bytes(_blob);
        if (size > longest)
            return std::nullopt;
        _buffer.resize(std::size_t(size));
        if (size > 0 && sqlite3_blob_read(_blob, _buffer.data(), size, 0) != SQLITE_OK)
            throw DatabaseError(QString::fromUtf8(sqlite3_errmsg(_db)));
        return std::string_view(_buffer);
    }

private:
    StatementCache &_statements;
    sqlite3 *_db;
    sqlite3_blob *_blob = nullptr;
    std::string _buffer;
};

} // namespace

bool NoteRepository::_find_backlinks(qint64 note_id, bool include_archived, QList<qint64> *ids,
                                     QList<Note> *notes, qint64 longest_body)
{
    sqlite3 *db = _require_open();
    // Only the title and the id a link with it opens: reading whole notes here
    // would read a long body twice for nothing.
    Statement title_of(*_statements, db, "SELECT title FROM notes WHERE id = ?");
    title_of.bind(1, note_id);
    if (!title_of.step())
        throw NotFoundError(QStringLiteral("Note %1 does not exist").arg(note_id));
    const QString title = title_of.text(0);
    if (link_target(*_statements, db, text::trim(title)) != note_id)
        return true;

    const QString key = text::casefold(text::trim(title));
    // The full-text index names the bodies that can hold such a link; the exact
    // rule below decides. Without a safe narrowing, every body is read.
    if (!_word_frequencies)
        _word_frequencies = std::make_unique<store_detail::WordFrequencies>();
    const std::optional<QString> narrowing =
        link_match_expression(db, key, highest_note_id(), _word_frequencies.get());
    // No ORDER BY: SQLite would sort whole rows, bodies included; the few
    // kept notes are sorted below, in the same order. Nor instr(body, '[['):
    // it walks each body character by character; the search below is cheaper.
    // Only ids asked for: each body is read beside the row, after its size.
    const char *columns = notes ? "n.*" : "n.id, n.updated_at";
    std::string sql;
    if (narrowing)
        sql = std::string("SELECT ") + columns +
              " FROM notes_fts JOIN notes n ON n.id = notes_fts.rowid "
              "WHERE notes_fts MATCH ? AND n.id != ?" +
              (include_archived ? "" : " AND n.archived = 0");
    else
        sql = std::string("SELECT ") + columns + " FROM notes n WHERE n.id != ?" +
              (include_archived ? "" : " AND n.archived = 0");
    Statement select(*_statements, db, sql);
    if (narrowing)
        select.bind(1, *narrowing).bind(2, note_id);
    else
        select.bind(1, note_id);
    const int id_column = select.column("id");
    const int updated_column = select.column("updated_at");
    const int body_column = notes ? select.column("body") : -1;
    std::optional<BodyReader> bodies;
    if (!notes)
        bodies.emplace(*_statements, db);
    // A linking note's place in the order, and where its note was kept. The
    // update times are copied into one buffer: thousands of notes may link here.
    struct Found {
        std::size_t updated_at;
        std::size_t updated_at_size;
        qint64 id;
        qsizetype kept;
    };
    std::vector<Found> found;
    std::string stamps;
    QList<Note> kept;
    while (select.step()) {
        // Searched as stored: decoding every body costs more than reading it.
        std::string_view body;
        if (bodies) {
            const std::optional<std::string_view> read =
                bodies->read(select.integer(id_column), longest_body);
            if (!read)
                return false;
            body = *read;
        } else {
            body = select.bytes(body_column);
        }
        if (!links_to(body, key))
            continue;
        const std::string_view updated_at = select.bytes(updated_column);
        found.push_back({stamps.size(), updated_at.size(), select.integer(id_column), kept.size()});
        stamps.append(updated_at);
        if (notes)
            kept.append(select.note());
    }
    // Most recently updated first, then the higher id; byte order of UTF-8 is
    // code point order, the order of SQLite's text comparison.
    const std::string_view all_stamps = stamps;
    std::sort(found.begin(), found.end(), [all_stamps](const Found &a, const Found &b) {
        const int order = all_stamps.substr(a.updated_at, a.updated_at_size)
                              .compare(all_stamps.substr(b.updated_at, b.updated_at_size));
        return order != 0 ? order > 0 : a.id > b.id;
    });
    if (ids)
        ids->reserve(qsizetype(found.size()));
    if (notes)
        notes->reserve(qsizetype(found.size()));
    for (const Found &one : found) {
        if (ids)
            ids->append(one.id);
        if (notes)
            notes->append(std::move(kept[one.kept]));
    }
    return true;
}

bool NoteRepository::has_search_terms(const QString &query)
{
    return !search_terms(query).isEmpty();
}

QList<Note> NoteRepository::list(const QString &query, const QString &view, const QString &sort_by,
                                 bool search_archived)
{
    const ListQuery list = list_query(query, view, sort_by, search_archived);
    sqlite3 *db = _require_open();
    // Only the fixed table texts become SQL; the query is a bound parameter.
    std::string sql;
    if (!list.match.isEmpty())
        sql = std::string("SELECT n.* FROM notes_fts\n"
                          "JOIN notes n ON n.id = notes_fts.rowid\n"
                          "WHERE notes_fts MATCH ? AND ") +
              list.condition + list_order(list.column);
    else
        sql = std::string("SELECT n.* FROM notes n WHERE ") + list.condition +
              list_order(list.column);

    Statement select(*_statements, db, sql);
    if (!list.match.isEmpty())
        select.bind(1, list.match);
    QList<Note> result;
    while (select.step())
        result.append(select.note());
    return result;
}

namespace store_detail {

ListQuery list_query(const QString &query, const QString &view, const QString &sort_by,
                     bool search_archived)
{
    const char *condition = look_up(VIEWS, view);
    if (!condition)
        throw InvalidValueError(QStringLiteral("Unknown note view: ") + view);
    const char *column = look_up(SORTS, sort_by);
    if (!column)
        throw InvalidValueError(QStringLiteral("Unknown note sort: ") + sort_by);
    const QStringList terms = search_terms(query);
    if (!terms.isEmpty() && view == QLatin1String("all") && search_archived)
        condition = "1 = 1";
    // The index keeps prefix tables of one and two characters.
    const bool seekable = std::all_of(terms.cbegin(), terms.cend(), [](const QString &term) {
        return text::code_point_count(term) <= 2;
    });
    return {condition, column, terms.isEmpty() ? QString() : match_expression(terms), seekable};
}

std::string list_order(const char *column)
{
    return std::string(" ORDER BY n.pinned DESC, ") + column + " DESC, n.id DESC";
}

} // namespace store_detail
