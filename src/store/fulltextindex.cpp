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
#include <limits>
#include <string>

namespace store_detail {

const char *const CREATE_FULL_TEXT_INDEX =
    "CREATE VIRTUAL TABLE IF NOT EXISTS notes_fts USING fts5(\n"
    "title, tags, body, content='notes', content_rowid='id', prefix='1 2'\n"
    ");";

namespace {

// The prefix lengths the searches rely on.
constexpr int SHORT_PREFIXES[] = {1, 2};

// Notes indexed per statement while the index is filled: often enough to
// show progress, seldom enough to cost nothing.
constexpr int FILL_CHUNK = 2000;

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
    sqlite3_stmt *select = nullptr;
    int rc = sqlite3_prepare_v2(
        db, "SELECT sql FROM sqlite_master WHERE type = 'table' AND name = 'notes_fts'", -1,
        &select, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(select);
        raise_error(db, rc);
    }
    rc = sqlite3_step(select);
    QList<int> lengths;
    if (rc == SQLITE_ROW) {
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(select, 0));
        if (text)
            lengths = full_text_prefix_lengths(
                std::string_view(text, size_t(sqlite3_column_bytes(select, 0))));
    }
    sqlite3_finalize(select);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        raise_error(db, rc);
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

void NoteRepository::_upgrade_full_text_index_at_open()
{
    sqlite3 *db = _require_open();
    if (full_text_index_current(db))
        return;
    {
        Statement count(*_statements, db, "SELECT count(*) FROM notes");
        if (count.step() && count.integer(0) > full_text_upgrade_at_open_limit())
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
