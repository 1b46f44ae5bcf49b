#include "app/notelist.h"

#include "common/text.h"

#include <QDateTime>
#include <QLocale>
#include <QTextBlock>
#include <QTextDocument>

#include <array>
#include <ctime>
#include <memory>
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

namespace {

// Letters and numbers of ASCII: the characters most bodies are made of,
// classified without a property lookup.
constexpr auto ASCII_LETTER_OR_NUMBER = [] {
    std::array<bool, 128> table{};
    for (char16_t c = u'0'; c <= u'9'; ++c)
        table[c] = true;
    for (char16_t c = u'A'; c <= u'Z'; ++c)
        table[c] = table[c + (u'a' - u'A')] = true;
    return table;
}();

bool letter_or_number(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Number_DecimalDigit:
    case QChar::Number_Letter:
    case QChar::Number_Other:
        return true;
    default:
        return false;
    }
}

} // namespace

int count_words(QStringView body)
{
    // The rule is the pattern "[\p{L}\p{N}]+(?:['’][\p{L}\p{N}]+)?" matched
    // left to right; a regular expression over a long body costs far more
    // than this walk over its code points, which counts the same matches.
    enum { outside, first_run, apostrophe, second_run } state = outside;
    int count = 0;
    const qsizetype size = body.size();
    const char16_t *units = body.utf16();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t unit = units[i];
        bool word_character;
        if (unit < 0x80) {
            word_character = ASCII_LETTER_OR_NUMBER[unit];
        } else if (QChar::isHighSurrogate(unit) && i + 1 < size &&
                   QChar::isLowSurrogate(units[i + 1])) {
            word_character = letter_or_number(QChar::surrogateToUcs4(unit, units[i + 1]));
            ++i;
        } else {
            // A lone surrogate reads as U+FFFD, which is no letter.
            word_character = !QChar::isSurrogate(unit) && letter_or_number(unit);
        }
        if (word_character) {
            if (state == outside)
                ++count;
            state = state == apostrophe || state == second_run ? second_run : first_run;
        } else if (state == first_run && (unit == u'\'' || unit == u'\u2019')) {
            state = apostrophe;
        } else {
            state = outside;
        }
    }
    return count;
}

namespace {

// The words of one block, held by the block: Qt deletes a block's data with
// the block, so the total loses the words of every line an edit removes.
class BlockWords : public QTextBlockUserData {
public:
    BlockWords(std::shared_ptr<qint64> total, int words) : _total(std::move(total)), _words(words)
    {
        *_total += _words;
    }
    ~BlockWords() override { *_total -= _words; }

private:
    std::shared_ptr<qint64> _total;
    int _words;
};

// Beyond this many characters of changed blocks, the text is read whole.
constexpr int WHOLE_TEXT_SPAN = 64 * 1024;

// Keeps every block of its document counted; a child of the document.
// Words never span blocks (a block break is no letter), so the sum over
// blocks is the count of the whole text.
class DocumentWordCount : public QObject {
public:
    explicit DocumentWordCount(QTextDocument *document) : QObject(document)
    {
        setObjectName(QStringLiteral("document_word_count"));
        count_blocks(document->firstBlock(), document->lastBlock());
        connect(document, &QTextDocument::contentsChange, this,
                [this, document](int position, int /*removed*/, int added) {
                    const QTextBlock first = document->findBlock(position);
                    QTextBlock last = document->findBlock(position + added);
                    if (!last.isValid())
                        last = document->lastBlock();
                    count_blocks(first.isValid() ? first : document->firstBlock(), last);
                });
    }
    int count() const { return int(*_total); }

private:
    void count_blocks(QTextBlock block, const QTextBlock &last)
    {
        if (last.position() - block.position() > WHOLE_TEXT_SPAN) {
            // Many lines (a body loaded): one copy of the text read in slices
            // costs less than a text per block. Index i of the raw text is
            // document position i.
            const QString raw = block.document()->toRawText();
            for (int at = block.position(); block.isValid(); block = block.next()) {
                const int length = block.length();
                block.setUserData(
                    new BlockWords(_total, count_words(QStringView(raw).mid(at, length - 1))));
                if (block == last)
                    break;
                at += length;
            }
            return;
        }
        for (; block.isValid(); block = block.next()) {
            // Replacing the data deletes the block's previous count.
            block.setUserData(new BlockWords(_total, count_words(block.text())));
            if (block == last)
                break;
        }
    }

    std::shared_ptr<qint64> _total = std::make_shared<qint64>(0);
};

} // namespace

int document_word_count(QTextDocument *document)
{
    // Found by name: the class has no meta-object of its own to be found by.
    QObject *child = document->findChild<QObject *>(QStringLiteral("document_word_count"),
                                                    Qt::FindDirectChildrenOnly);
    auto *counter =
        child ? static_cast<DocumentWordCount *>(child) : new DocumentWordCount(document);
    return counter->count();
}

int reading_minutes(int words)
{
    return words <= 0 ? 0 : (words + 199) / 200;
}
