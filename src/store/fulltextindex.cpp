// The full-text table's form, how to tell it from an older one, and the
// upgrade that makes it anew.

#include "store/fulltextindex.h"

#include "common/errors.h"
#include "store/database.h"
#include "store/log.h"
#include "store/statement.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <limits>
#include <string>

namespace store_detail {

const char *const CREATE_FULL_TEXT_INDEX =
    "CREATE VIRTUAL TABLE IF NOT EXISTS notes_fts USING fts5(\n"
    "title, tags, body, content='notes', content_rowid='id', prefix='1 2'\n"
    ");";

const char *const CREATE_FULL_TEXT_TRIGGERS =
    "CREATE TRIGGER IF NOT EXISTS notes_ai AFTER INSERT ON notes BEGIN\n"
    "INSERT INTO notes_fts(rowid, title, tags, body)\n"
    "VALUES (new.id, new.title, new.tags, new.body);\n"
    "END;\n"
    "CREATE TRIGGER IF NOT EXISTS notes_ad AFTER DELETE ON notes BEGIN\n"
    "INSERT INTO notes_fts(notes_fts, rowid, title, tags, body)\n"
    "VALUES ('delete', old.id, old.title, old.tags, old.body);\n"
    "END;\n"
    "CREATE TRIGGER IF NOT EXISTS notes_au AFTER UPDATE OF title, tags, body ON notes BEGIN\n"
    "INSERT INTO notes_fts(notes_fts, rowid, title, tags, body)\n"
    "VALUES ('delete', old.id, old.title, old.tags, old.body);\n"
    "INSERT INTO notes_fts(rowid, title, tags, body)\n"
    "VALUES (new.id, new.title, new.tags, new.body);\n"
    "END;";

namespace {

// The prefix lengths the searches rely on.
constexpr int SHORT_PREFIXES[] = {1, 2};

// Notes indexed per statement while the index is filled: often enough to
// show progress, seldom enough to cost nothing.
constexpr int FILL_CHUNK = 2000;

// The upgrade made while the library is in use builds its new table beside
// the old one, which answers searches meanwhile. `done` is the highest note
// id the new table holds (every note up to it is in); triggers keep those
// notes in step and leave the ones above to the slices. Once every note is
// in, `done` becomes the largest id, so the triggers take every later write.
constexpr const char *START_UPGRADE =
    "CREATE TABLE notes_fts_upgrade (done INTEGER NOT NULL, indexed INTEGER NOT NULL, "
    "total INTEGER NOT NULL);\n"
    "CREATE TRIGGER notes_fts_next_ai AFTER INSERT ON notes BEGIN\n"
    "INSERT INTO notes_fts_next(rowid, title, tags, body)\n"
    "SELECT new.id, new.title, new.tags, new.body FROM notes_fts_upgrade WHERE new.id <= done;\n"
    "END;\n"
    "CREATE TRIGGER notes_fts_next_ad AFTER DELETE ON notes BEGIN\n"
    "INSERT INTO notes_fts_next(notes_fts_next, rowid, title, tags, body)\n"
    "SELECT 'delete', old.id, old.title, old.tags, old.body FROM notes_fts_upgrade\n"
    "WHERE old.id <= done;\n"
    "END;\n"
    "CREATE TRIGGER notes_fts_next_au AFTER UPDATE OF title, tags, body ON notes BEGIN\n"
    "INSERT INTO notes_fts_next(notes_fts_next, rowid, title, tags, body)\n"
    "SELECT 'delete', old.id, old.title, old.tags, old.body FROM notes_fts_upgrade\n"
    "WHERE old.id <= done;\n"
    "INSERT INTO notes_fts_next(rowid, title, tags, body)\n"
    "SELECT new.id, new.title, new.tags, new.body FROM notes_fts_upgrade WHERE new.id <= done;\n"
    "END;";

constexpr const char *DISCARD_UPGRADE = "DROP TRIGGER IF EXISTS notes_fts_next_ai;\n"
                                        "DROP TRIGGER IF EXISTS notes_fts_next_ad;\n"
                                        "DROP TRIGGER IF EXISTS notes_fts_next_au;\n"
                                        "DROP TABLE IF EXISTS notes_fts_next;\n"
                                        "DROP TABLE IF EXISTS notes_fts_upgrade;";

// The new table takes the old one's place; the old triggers go with it and
// come back naming the new one. The old table is set aside to be cleared a
// slice at a time: dropped at once, a million notes' index held the write
// lock for a minute.
constexpr const char *REPLACE_INDEX = "DROP TRIGGER notes_fts_next_ai;\n"
                                      "DROP TRIGGER notes_fts_next_ad;\n"
                                      "DROP TRIGGER notes_fts_next_au;\n"
                                      "DROP TRIGGER IF EXISTS notes_ai;\n"
                                      "DROP TRIGGER IF EXISTS notes_ad;\n"
                                      "DROP TRIGGER IF EXISTS notes_au;\n"
                                      "DROP TABLE notes_fts_upgrade;";

// The old table's parts, cleared in this order before the table is dropped.
// FTS5 reads its structure (the rows of the lowest ids) to drop the table.
constexpr const char *CLEAR_OLD_INDEX[] = {
    "DELETE FROM notes_fts_old_data WHERE rowid IN "
    "(SELECT rowid FROM notes_fts_old_data WHERE rowid > 10 LIMIT ?)",
    "DELETE FROM notes_fts_old_docsize WHERE rowid IN "
    "(SELECT rowid FROM notes_fts_old_docsize LIMIT ?)",
    "DELETE FROM notes_fts_old_idx WHERE (segid, term) IN "
    "(SELECT segid, term FROM notes_fts_old_idx LIMIT ?)",
};

bool table_exists(sqlite3 *db, const char *name)
{
    sqlite3_stmt *select = nullptr;
    int rc = sqlite3_prepare_v2(db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?",
                                -1, &select, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_bind_text(select, 1, name, -1, SQLITE_STATIC);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(select);
        raise_error(db, rc);
    }
    rc = sqlite3_step(select);
    sqlite3_finalize(select);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        raise_error(db, rc);
    return rc == SQLITE_ROW;
}

// A slice holds the write lock about this long, so that the window's own
// writes, waiting meanwhile, never wait noticeably.
constexpr std::chrono::milliseconds SLICE_TIME{150};
// Notes indexed, or pages merged, per statement inside a slice.
constexpr qint64 SLICE_CHUNK = 50;
constexpr int MERGE_PAGES = 16;

std::atomic<qint64> slice_notes{2000};

// About a second's work: a note's share of the index takes some 0.2 ms to make.
std::atomic<qint64> upgrade_limit{5000};

bool is_quote(char c)
{
    return c == '\'' || c == '"' || c == '`' || c == '[';
}

char closing_quote(char c)
{
    return c == '[' ? ']' : c;
}

// The position just past the quoted span that starts at `at`; a doubled
// closing quote inside it stands for one.
size_t past_quoted(std::string_view sql, size_t at)
{
    const char close = closing_quote(sql[at]);
    size_t i = at + 1;
    while (i < sql.size()) {
        if (sql[i] == close) {
            if (close != ']' && i + 1 < sql.size() && sql[i + 1] == close) {
                i += 2;
                continue;
            }
            return i + 1;
        }
        ++i;
    }
    return sql.size();
}

std::string_view trimmed(std::string_view text)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

std::string unquoted(std::string_view text)
{
    text = trimmed(text);
    if (text.empty() || !is_quote(text.front()))
        return std::string(text);
    const char close = closing_quote(text.front());
    std::string out;
    for (size_t i = 1; i < text.size(); ++i) {
        if (text[i] == close) {
            if (close != ']' && i + 1 < text.size() && text[i + 1] == close) {
                out += close;
                ++i;
                continue;
            }
            break;
        }
        out += text[i];
    }
    return out;
}

bool equal_ascii_case(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (fold(a[i]) != fold(b[i]))
            return false;
    }
    return true;
}

// The lengths of one `prefix` option's value, read as FTS5 reads them.
void add_lengths(const std::string &value, QList<int> &lengths)
{
    size_t i = 0;
    bool first = true;
    for (;;) {
        while (i < value.size() && value[i] == ' ')
            ++i;
        if (!first && i < value.size() && value[i] == ',') {
            ++i;
            while (i < value.size() && value[i] == ' ')
                ++i;
        }
        if (i >= value.size() || value[i] < '0' || value[i] > '9')
            return;
        int length = 0;
        while (i < value.size() && value[i] >= '0' && value[i] <= '9' && length < 1000)
            length = length * 10 + (value[i++] - '0');
        if (!lengths.contains(length))
            lengths.append(length);
        first = false;
    }
}

void add_option(std::string_view argument, QList<int> &lengths)
{
    for (size_t i = 0; i < argument.size(); ++i) {
        if (is_quote(argument[i])) {
            i = past_quoted(argument, i) - 1;
        } else if (argument[i] == '=') {
            if (equal_ascii_case(unquoted(argument.substr(0, i)), "prefix"))
                add_lengths(unquoted(argument.substr(i + 1)), lengths);
            return;
        }
    }
}

} // namespace

QList<int> full_text_prefix_lengths(std::string_view sql)
{
    QList<int> lengths;
    size_t i = 0;
    // The module's arguments start at the first bracket outside a quoted name.
    while (i < sql.size() && sql[i] != '(')
        i = is_quote(sql[i]) ? past_quoted(sql, i) : i + 1;
    if (i >= sql.size())
        return lengths;
    size_t start = ++i;
    int depth = 1;
    while (i < sql.size() && depth > 0) {
        const char c = sql[i];
        if (is_quote(c)) {
            i = past_quoted(sql, i);
            continue;
        }
        if (c == '(')
            ++depth;
        else if (c == ')')
            --depth;
        if ((c == ',' && depth == 1) || depth == 0) {
            add_option(sql.substr(start, i - start), lengths);
            start = i + 1;
        }
        ++i;
    }
    return lengths;
}

bool full_text_index_current(sqlite3 *db)
{
    StatementCache statements(db);
    Statement select(statements, db,
                     "SELECT sql FROM sqlite_master WHERE type = 'table' AND name = 'notes_fts'");
    QList<int> lengths;
    if (select.step())
        lengths = full_text_prefix_lengths(select.bytes(0));
    for (const int length : SHORT_PREFIXES) {
        if (!lengths.contains(length))
            return false;
    }
    return true;
}

void make_full_text_index_anew(sqlite3 *db, const std::function<void(qint64, qint64)> &progress)
{
    StatementCache statements(db);
    qint64 total = 0;
    {
        Statement count(statements, db, "SELECT count(*) FROM notes");
        if (count.step())
            total = count.integer(0);
    }
    // The index is derived from the notes alone: dropping it loses nothing.
    discard_full_text_upgrade(db);
    execute(db, "DROP TABLE IF EXISTS notes_fts_old");
    execute(db, "DROP TABLE IF EXISTS notes_fts");
    execute(db, CREATE_FULL_TEXT_INDEX);
    // Filled as the table's 'rebuild' would, in parts of ascending ids, so
    // that the caller can be told how far it is. The merge at the end counts
    // as a quarter of the notes: about its share of the time.
    const qint64 merge = total / 4;
    qint64 done = 0;
    qint64 after = std::numeric_limits<qint64>::min();
    for (;;) {
        Statement fill(statements, db,
                       "INSERT INTO notes_fts(rowid, title, tags, body) "
                       "SELECT id, title, tags, body FROM notes WHERE id > ? ORDER BY id LIMIT ?");
        fill.bind_all(after, FILL_CHUNK).write();
        const int added = sqlite3_changes(db);
        done += added;
        if (progress)
            progress(std::min(done, total), total + merge);
        if (added < FILL_CHUNK)
            break;
        Statement last(statements, db, "SELECT max(id) FROM notes_fts_docsize");
        if (!last.step())
            break;
        after = last.integer(0);
    }
    // A bulk fill leaves many small segments, which every later write would
    // pay to merge (a save of a large note took twice as long): merged now.
    execute(db, "INSERT INTO notes_fts(notes_fts) VALUES ('optimize')");
    if (progress)
        progress(total + merge, total + merge);
}

bool full_text_upgrade_started(sqlite3 *db)
{
    StatementCache statements(db);
    Statement select(
        statements, db,
        "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'notes_fts_upgrade'");
    return select.step();
}

void discard_full_text_upgrade(sqlite3 *db)
{
    execute(db, DISCARD_UPGRADE);
}

void update_full_text_triggers(sqlite3 *db)
{
    bool current = true;
    {
        StatementCache statements(db);
        Statement select(
            statements, db,
            "SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = 'notes_au'");
        current = !select.step() || select.text(0).contains(QLatin1String(" UPDATE OF "));
    }
    // Made before flags were left out: it re-indexed a note's whole text when
    // it was only pinned or archived, seconds for a long note.
    if (!current) {
        execute(db, "DROP TRIGGER notes_au");
        execute(db, CREATE_FULL_TEXT_TRIGGERS);
    }
}

qint64 full_text_upgrade_at_open_limit()
{
    return upgrade_limit;
}

qint64 set_full_text_upgrade_at_open_limit(qint64 notes)
{
    return upgrade_limit.exchange(notes);
}

} // namespace store_detail

namespace {

// The log of the upgrade's one transaction is as large as the new index:
// given back to the disk once it is in the file. Only space is at stake, so
// a checkpoint that cannot finish now is left to the next one.
void release_log_space(sqlite3 *db)
{
    sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
}

} // namespace

using namespace store_detail;

bool NoteRepository::full_text_index_ready()
{
    return full_text_index_current(_require_open());
}

bool NoteRepository::full_text_upgrade_pending()
{
    sqlite3 *db = _require_open();
    return !full_text_index_current(db) || table_exists(db, "notes_fts_old");
}

void NoteRepository::_upgrade_full_text_index_at_open()
{
    sqlite3 *db = _require_open();
    if (full_text_index_current(db)) {
        // The index was made anew otherwise (a damaged one rebuilt) while an
        // upgrade was under way: its table and triggers would only cost writes.
        try {
            if (full_text_upgrade_started(db)) {
                WriteScope scope(db, _rollback_failure);
                discard_full_text_upgrade(db);
                scope.commit();
            }
        } catch (const DatabaseError &error) {
            qCWarning(lc_store, "an unfinished search index upgrade of %s was not removed: %s",
                      qUtf8Printable(_path), qUtf8Printable(error.message()));
        }
        return;
    }
    {
        // Counted no further than the limit: a large library opens at once.
        Statement count(*_statements, db, "SELECT count(*) FROM (SELECT 1 FROM notes LIMIT ?)");
        const qint64 limit = full_text_upgrade_at_open_limit();
        count.bind(1, limit + 1);
        if (count.step() && count.integer(0) > limit)
            return;
    }
    try {
        WriteScope scope(db, _rollback_failure);
        make_full_text_index_anew(db);
        scope.commit();
    } catch (const DatabaseError &error) {
        // The old index still answers every search; the next opening tries again.
        qCWarning(lc_store, "the full-text index of %s was not upgraded: %s", qUtf8Printable(_path),
                  qUtf8Printable(error.message()));
        return;
    }
    release_log_space(db);
}

void NoteRepository::upgrade_full_text_index(const QString &path, const Progress &progress)
{
    // A connection of its own, so another thread may run it while the
    // store's connection stays idle.
    NoteRepository store(path);
    sqlite3 *db = store._require_writable();
    if (full_text_index_current(db))
        return;
    {
        WriteScope scope(db, store._rollback_failure);
        make_full_text_index_anew(db, progress);
        scope.commit();
    }
    release_log_space(db);
}

qint64 NoteRepository::set_full_text_upgrade_at_open_limit(qint64 notes)
{
    return store_detail::set_full_text_upgrade_at_open_limit(notes);
}

qint64 NoteRepository::set_full_text_upgrade_slice_notes(qint64 notes)
{
    return slice_notes.exchange(notes);
}

bool NoteRepository::upgrade_full_text_index_slice(const Progress &progress)
{
    sqlite3 *db = _require_writable();
    const auto started = std::chrono::steady_clock::now();
    const auto in_time = [&] { return std::chrono::steady_clock::now() - started < SLICE_TIME; };
    WriteScope scope(db, _rollback_failure);
    if (full_text_index_current(db)) {
        discard_full_text_upgrade(db);
        bool cleared = true;
        if (table_exists(db, "notes_fts_old")) {
            const qint64 limit = slice_notes;
            qint64 removed = 0;
            for (const char *sql : CLEAR_OLD_INDEX) {
                for (;;) {
                    Statement clear(*_statements, db, sql);
                    clear.bind(1, std::min(SLICE_CHUNK, limit - removed)).write();
                    const int rows = sqlite3_changes(db);
                    removed += rows;
                    if (rows == 0)
                        break;
                    if (removed >= limit || !in_time()) {
                        cleared = false;
                        break;
                    }
                }
                if (!cleared)
                    break;
            }
            if (cleared)
                execute(db, "DROP TABLE notes_fts_old");
        }
        scope.commit();
        if (progress)
            progress(1, 1);
        return !cleared;
    }
    if (!full_text_upgrade_started(db)) {
        std::string create = CREATE_FULL_TEXT_INDEX;
        create.replace(create.find("notes_fts "), 10, "notes_fts_next ");
        execute(db, create.c_str());
        execute(db, START_UPGRADE);
        Statement start(*_statements, db,
                        "INSERT INTO notes_fts_upgrade (done, indexed, total) "
                        "SELECT ?, 0, count(*) FROM notes");
        start.bind(1, std::numeric_limits<qint64>::min()).write();
    }
    qint64 done = 0, indexed = 0, total = 0;
    {
        Statement state(*_statements, db, "SELECT done, indexed, total FROM notes_fts_upgrade");
        if (state.step()) {
            done = state.integer(0);
            indexed = state.integer(1);
            total = state.integer(2);
        }
    }
    // The merge at the end counts as a quarter of the notes: about its share of the time.
    const qint64 whole = std::max<qint64>(total, 1) + total / 4;
    constexpr qint64 ALL = std::numeric_limits<qint64>::max();
    bool finished = false;
    if (done < ALL) {
        const qint64 limit = slice_notes;
        qint64 added = 0;
        while (added < limit && in_time()) {
            const qint64 chunk = std::min(SLICE_CHUNK, limit - added);
            Statement upper(*_statements, db,
                            "SELECT count(*), max(id) FROM (SELECT id FROM notes WHERE id > ? "
                            "ORDER BY id LIMIT ?)");
            upper.bind_all(done, chunk);
            if (!upper.step() || upper.integer(0) == 0) {
                done = ALL;
                break;
            }
            const qint64 through = upper.integer(1);
            Statement fill(*_statements, db,
                           "INSERT INTO notes_fts_next(rowid, title, tags, body) "
                           "SELECT id, title, tags, body FROM notes WHERE id > ? AND id <= ?");
            fill.bind_all(done, through).write();
            added += sqlite3_changes(db);
            done = through;
        }
        indexed += added;
        Statement save(*_statements, db, "UPDATE notes_fts_upgrade SET done = ?, indexed = ?");
        save.bind_all(done, indexed).write();
    } else {
        // A fill in slices leaves many small segments, which every later
        // write would pay to merge: merged now, a few pages at a time.
        for (;;) {
            const qint64 before = sqlite3_total_changes64(db);
            Statement merge(*_statements, db,
                            "INSERT INTO notes_fts_next(notes_fts_next, rank) VALUES ('merge', ?)");
            merge.bind(1, -MERGE_PAGES).write();
            if (sqlite3_total_changes64(db) - before < 2) {
                finished = true;
                break;
            }
            if (!in_time())
                break;
        }
        if (finished) {
            execute(db, REPLACE_INDEX);
            if (table_exists(db, "notes_fts")) {
                execute(db, table_exists(db, "notes_fts_old")
                                ? "DROP TABLE notes_fts"
                                : "ALTER TABLE notes_fts RENAME TO notes_fts_old");
            }
            execute(db, "ALTER TABLE notes_fts_next RENAME TO notes_fts");
            execute(db, CREATE_FULL_TEXT_TRIGGERS);
        }
    }
    scope.commit();
    if (finished) {
        release_log_space(db);
        if (progress)
            progress(whole, whole);
        // The old table is cleared by the calls that follow.
        return true;
    }
    if (progress)
        progress(done == ALL ? total + total / 8 : std::min(indexed, total), whole);
    return true;
}
