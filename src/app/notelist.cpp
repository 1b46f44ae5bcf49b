#include "app/notelist.h"

#include "common/text.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>

#include <ctime>
#include <optional>
#include <utility>

namespace {

int digits(QStringView text, qsizetype from, qsizetype count)
{
    int value = 0;
    for (qsizetype i = from; i < from + count; ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c - u'0');
    }
    return value;
}

// Seconds since the epoch of a stamp in the store's own form
// "YYYY-MM-DDTHH:MM:SS+00:00", read without the cost of a general parse.
std::optional<qint64> store_stamp_seconds(QStringView stamp)
{
    if (stamp.size() != 25 || stamp[4] != u'-' || stamp[7] != u'-' || stamp[10] != u'T' ||
        stamp[13] != u':' || stamp[16] != u':' || stamp.mid(19) != u"+00:00")
        return std::nullopt;
    const QDate date(digits(stamp, 0, 4), digits(stamp, 5, 2), digits(stamp, 8, 2));
    const QTime time(digits(stamp, 11, 2), digits(stamp, 14, 2), digits(stamp, 17, 2));
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(date, time, Qt::UTC).toSecsSinceEpoch();
}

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
    std::optional<qint64> seconds = store_stamp_seconds(time_stamp);
    if (!seconds) {
        const QDateTime stamp = QDateTime::fromString(time_stamp, Qt::ISODate);
        if (!stamp.isValid())
            return QDate();
        seconds = stamp.toSecsSinceEpoch();
    }
    return local_calendar_date(*seconds);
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
        return tags;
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
    label += one_line(title);
    label += QLatin1Char('\n');
    label += preview;
    return label;
}

QString list_tooltip(const QString &tags, const QString &body)
{
    return tags.isEmpty() ? text::left_code_points(body, 100) : tags;
}

int count_words(const QString &body)
{
    static const QRegularExpression word(
        QStringLiteral(u"%1+(?:['\u2019]%1+)?").arg(QLatin1String(text::LETTER_OR_NUMBER_CLASS)),
        QRegularExpression::UseUnicodePropertiesOption);
    int count = 0;
    auto matches = word.globalMatch(text::replace_lone_surrogates(body));
    while (matches.hasNext()) {
        matches.next();
        ++count;
    }
    return count;
}

int reading_minutes(int words)
{
    return words <= 0 ? 0 : (words + 199) / 200;
}
