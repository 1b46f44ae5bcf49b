#pragma once

// The parts of `list` that list_rows shares with it: the view and sort
// tables and the full-text match expression of a query. Internal to the store.

#include <QString>

namespace store_detail {

// The SQL condition of a view, or null for a name not in the table.
const char *list_view_condition(const QString &view);
// The SQL column of a sort order, or null for a name not in the table.
const char *list_sort_column(const QString &sort_by);
// The match expression of the query's search terms; empty without a term.
QString list_match_expression(const QString &query);

} // namespace store_detail
