#include "app/notelist.h"

#include "common/text.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>

QString list_date_text(const QString &updated_at, const QDate &today, const QString &today_text,
                       const QString &yesterday_text, const QString &language)
{
    const QDateTime stamp = QDateTime::fromString(updated_at, Qt::ISODate);
    if (!stamp.isValid())
        return QString();
    const QDate date = stamp.toLocalTime().date();
    if (date == today)
        return today_text;
    if (date == today.addDays(-1))
        return yesterday_text;
    const QLocale locale(language.isEmpty() ? QStringLiteral("en") : language);
    return locale.toString(date, QStringLiteral("MMM dd")).toUpper();
}

QString list_preview(const QString &body, const QString &tags)
{
    const QString trimmed = text::trim(body);
    if (trimmed.isEmpty())
        return tags;
    return text::left_code_points(text::split_lines(trimmed).value(0), 34);
}

QString list_label(bool pinned, const QString &date_text, const QString &title,
                   const QString &preview)
{
    QString label;
    if (pinned)
        label += QStringLiteral(u"\u25cf ");
    label += date_text;
    label += QStringLiteral(u"  \u00b7  ");
    label += title;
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
        QStringLiteral(u"[\\p{L}\\p{N}]+(?:['\u2019][\\p{L}\\p{N}]+)?"),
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
