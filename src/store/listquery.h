#pragma once

// What `list` and list_rows share: the view and sort tables, the rule that a
// search of every note takes in the archived ones, the full-text match
// expression of a query and the list order. Internal to the store.

#include <QString>

#include <string>

struct sqlite3;

namespace store_detail {

// The SQL pieces of a list: the view's condition, the sort column and the
// match expression of the query's search terms (empty without a term).
struct ListQuery {
    const char *condition;
    const char *column;
    QString match;
    // Every term is short enough for the index's prefix tables, so asking
    // whether one note matches is cheap. A longer prefix merges the lists of
    // every word it starts, for each note asked about.
    bool seekable = false;
};

// Throws InvalidValueError for a view or sort order the tables do not name.
ListQuery list_query(const QString &query, const QString &view, const QString &sort_by,
                     bool search_archived);

// " ORDER BY" the list order: pinned notes first, then the sort column, then
// the id, each descending.
std::string list_order(const char *column);

// Adds the SQL functions the list's queries use to a new connection.
void add_list_functions(sqlite3 *db);

} // namespace store_detail
