#pragma once

// Texts of the note list: the two-line label of an entry and its tooltip.

#include "presentation/plaintext.h"

#include <QDate>
#include <QHash>
#include <QLocale>
#include <QString>

#include <optional>

// The date column of list labels: today's and yesterday's texts, or the
// abbreviated month and the two-digit day ("MAR 05") in the locale of
// `language`, by the local date of an ISO-8601 time stamp. One instance
// serves one rebuild of the list: it remembers the texts it has made, since
// every keystroke in the search field labels every listed note again.
class ListDateFormatter {
public:
    ListDateFormatter(const QDate &today, QString today_text, QString yesterday_text,
                      const QString &language);
    QString text(const QString &updated_at);
    // The day the texts are made for.
    QDate today() const { return _today; }

private:
    QDate _today;
    QDate _yesterday;
    QString _today_text;
    QString _yesterday_text;
    QLocale _locale;
    QHash<int, QString> _month_days;
};

// One label's date text; see ListDateFormatter.
QString list_date_text(const QString &updated_at, const QDate &today, const QString &today_text,
                       const QString &yesterday_text, const QString &language);

// The local calendar date of a time stamp, or an invalid date when it is not one.
QDate local_date(const QString &time_stamp);

// A list row shows at most this many code points of a title, and of a tag
// text standing in for a blank body's preview; a tooltip at most
// LIST_TOOLTIP_CODE_POINTS of a tag text. Longer texts end in "…": a row
// never lays out megabytes.
inline constexpr qsizetype LIST_TITLE_CODE_POINTS = 200;
inline constexpr qsizetype LIST_TOOLTIP_CODE_POINTS = 1000;

// The second line of a label: the first line of the trimmed body cut to 34
// code points, or the tag text (elided) when the body is blank.
QString list_preview(const QString &body, const QString &tags);

// The same from the start of a body (`whole` when it is the whole body): no
// value when what follows the start could change the preview.
std::optional<QString> list_preview_of_start(const QString &body_start, bool whole,
                                             const QString &tags);

// The label: pin marker, date text, separator and title (elided; its line
// breaks shown as spaces; the stored title keeps them), a line feed, the preview.
QString list_label(bool pinned, const QString &date_text, const QString &title,
                   const QString &preview);

// The tooltip: the tag text (elided), or the first 100 code points of the
// body as stored.
QString list_tooltip(const QString &tags, const QString &body);

// The same from the start of a body; no value when the start is too short.
std::optional<QString> list_tooltip_of_start(const QString &tags, const QString &body_start,
                                             bool whole);
