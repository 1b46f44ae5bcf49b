/*
 * Turns a stored time stamp into a UTC QDateTime. The store's own 25-character form is checked at
 * fixed positions first, and any other text goes through Qt's ISO-8601 parsers.
 */
#include "store/timestamp.h"

#include <QStringView>

namespace {

// The number written at text[from, from + count), or -1 unless all are ASCII digits.
int digits(QStringView text, qsizetype from, qsizetype count)
{
    int value = 0;
    for (qsizetype i = from; i < from + count; ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return -1;
        // No overflow is possible: callers read at most four digits, so 9999 at most.
        value = value * 10 + (c - u'0');
    }
    return value;
}

std::optional<QDateTime> parse_store_form(QStringView stamp)
{
    // Positions 4 and 7 hold "-", 10 "T", 13 and 16 ":", and the last six characters must be
    // exactly "+00:00".
    if (stamp.size() != 25 || stamp[4] != u'-' || stamp[7] != u'-' || stamp[10] != u'T' ||
        stamp[13] != u':' || stamp[16] != u':' || stamp.mid(19) != u"+00:00")
        return std::nullopt;
    // A year of -1 is a valid QDate: every field is checked for digits.
    const int year = digits(stamp, 0, 4);
    const QDate date(year, digits(stamp, 5, 2), digits(stamp, 8, 2));
    const QTime time(digits(stamp, 11, 2), digits(stamp, 14, 2), digits(stamp, 17, 2));
    // A month of 13 or an hour of 24 makes the QDate or QTime invalid, and the stamp is rejected.
    if (year < 0 || !date.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(date, time, Qt::UTC);
}

} // namespace

std::optional<QDateTime> parse_time_stamp(const QString &stamp)
{
    if (std::optional<QDateTime> time = parse_store_form(stamp))
        return time;
    QDateTime time = QDateTime::fromString(stamp, Qt::ISODate);
    if (!time.isValid())
        time = QDateTime::fromString(stamp, Qt::ISODateWithMs);
    if (!time.isValid())
        return std::nullopt;
    // Text with no offset parses as local time; its fields are kept and read as UTC instead.
    if (time.timeSpec() == Qt::LocalTime)
        time = QDateTime(time.date(), time.time(), Qt::UTC);
    return time;
}
