#include "app/notelist.h"

#include "common/text.h"
#include "store/timestamp.h"

#include <QDateTime>
#include <QLocale>

#include <ctime>
#include <optional>
#include <utility>

namespace {

// The local calendar date of a moment in seconds since the epoch. Qt re-reads
// the system's zone file before every local conversion; where the POSIX C
// library is there, its localtime_r keeps what tzset read once.
QDate local_calendar_date(qint64 seconds)
{
#if defined(Q_OS_UNIX)
    static const bool zone_read = (tzset(), true);
    Q_UNUSED(zone_read);
    const time_t moment = static_cast<time_t>(seconds);
    tm local{};
    if (localtime_r(&moment, &local))
        return QDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
#endif
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::LocalTime).date();
}

} // namespace

QDate local_date(const QString &time_stamp)
{
    const std::optional<QDateTime> moment = parse_time_stamp(time_stamp);
    if (!moment)
        return QDate();
    return local_calendar_date(moment->toSecsSinceEpoch());
}

ListDateFormatter::ListDateFormatter(const QDate &today, QString today_text, QString yesterday_text,
                                     const QString &language)
    : _today(today), _yesterday(today.addDays(-1)), _today_text(std::move(today_text)),
      _yesterday_text(std::move(yesterday_text)),
      _locale(language.isEmpty() ? QStringLiteral("en") : language)
{
}

QString ListDateFormatter::text(const QString &updated_at)
{
    const QDate date = local_date(updated_at);
    if (!date.isValid())
        return QString();
    if (date == _today)
        return _today_text;
    if (date == _yesterday)
        return _yesterday_text;
    // The text depends only on month and day: no year is shown.
    const int key = date.month() * 32 + date.day();
    auto found = _month_days.constFind(key);
    if (found == _month_days.constEnd())
        found = _month_days.insert(key, _locale.toString(date, QStringLiteral("MMM dd")).toUpper());
    return *found;
}

QString list_date_text(const QString &updated_at, const QDate &today, const QString &today_text,
                       const QString &yesterday_text, const QString &language)
{
    return ListDateFormatter(today, today_text, yesterday_text, language).text(updated_at);
}

namespace {

// Index of the first code point at or after `from` that is not white space, or -1.
qsizetype next_non_space(const QString &s, qsizetype from)
{
    for (qsizetype i = from, next = 0; i < s.size(); i = next)
        if (!text::is_space(text::code_point_at(s, i, &next)))
            return i;
    return -1;
}

} // namespace

QString list_preview(const QString &body, const QString &tags)
{
    // The first line of the trimmed body, found without splitting the whole
    // body: the list labels every note at every keystroke.
    const qsizetype start = next_non_space(body, 0);
    if (start < 0)
        return elided_text(tags, LIST_TITLE_CODE_POINTS);
    qsizetype end = body.size();
    for (qsizetype i = start, next = 0; i < body.size(); i = next) {
        if (text::is_line_break(text::code_point_at(body, i, &next))) {
            end = i;
            break;
        }
    }
    QString line = body.mid(start, end - start);
    // When only white space follows, the break lies in the trimmed-off end.
    if (end == body.size() || next_non_space(body, end) < 0)
        line = text::trim_end(line);
    return text::left_code_points(line, 34);
}

namespace {

// A title on the label's one line: each line break (CR LF counts as one)
// shows as a space, since a row that grew a line would break the uniform rows.
QString one_line(const QString &title)
{
    QString line;
    line.reserve(title.size());
    for (qsizetype i = 0; i < title.size(); ++i) {
        const char16_t c = title.at(i).unicode();
        if (!text::is_line_break(c)) {
            line += QChar(c);
            continue;
        }
        if (c == u'\r' && i + 1 < title.size() && title.at(i + 1) == u'\n')
            ++i;
        line += QLatin1Char(' ');
    }
    return line;
}

} // namespace

std::optional<QString> list_preview_of_start(const QString &body_start, bool whole,
                                             const QString &tags)
{
    if (whole)
        return list_preview(body_start, tags);
    const qsizetype start = next_non_space(body_start, 0);
    if (start < 0)
        return std::nullopt;
    // The first line is decided once a line break is followed by more text
    // (the line is then kept as it is), or once the line has a non-blank
    // code point past the 34 shown (trimming its end cannot reach them).
    qsizetype points = 0;
    for (qsizetype i = start, next = 0; i < body_start.size(); i = next) {
        const char32_t c = text::code_point_at(body_start, i, &next);
        if (text::is_line_break(c)) {
            if (next_non_space(body_start, i) < 0)
                return std::nullopt;
            return text::left_code_points(body_start.mid(start, i - start), 34);
        }
        if (points >= 34 && !text::is_space(c))
            return text::left_code_points(body_start.mid(start), 34);
        ++points;
    }
    return std::nullopt;
}

std::optional<QString> list_tooltip_of_start(const QString &tags, const QString &body_start,
                                             bool whole)
{
    if (!tags.isEmpty() || whole)
        return list_tooltip(tags, body_start);
    const QString start = text::left_code_points(body_start, 100);
    if (start.toUcs4().size() < 100)
        return std::nullopt;
    return start;
}

QString list_label(bool pinned, const QString &date_text, const QString &title,
                   const QString &preview)
{
    QString label;
    if (pinned)
        label += QStringLiteral(u"\u25cf ");
    label += date_text;
    label += QStringLiteral(u"  \u00b7  ");
    label += one_line(elided_text(title, LIST_TITLE_CODE_POINTS));
    label += QLatin1Char('\n');
    label += preview;
    return label;
}

QString list_tooltip(const QString &tags, const QString &body)
{
    return tags.isEmpty() ? text::left_code_points(body, 100)
                          : elided_text(tags, LIST_TOOLTIP_CODE_POINTS);
}
