#include "store/tags.h"

#include "common/text.h"

#include <QMutex>
#include <QSet>

#include <functional>
#include <string_view>

namespace {

bool is_ascii(const QString &value)
{
    for (const QChar c : value)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}

bool separates_ascii(char16_t c)
{
    return c == u'#' || c == u',' || text::is_space(c);
}

bool has_ascii_capital(QStringView piece)
{
    for (const QChar c : piece)
        if (c >= u'A' && c <= u'Z')
            return true;
    return false;
}

// The names kept so far, each once, in first-seen order. A note may hold a
// great many tags: repeats are found through a hash set, so the cost grows
// with the text, not with its square. The set holds views of the kept names'
// own text, which stays in place as the list grows, so no name is copied.
class KeptNames {
public:
    explicit KeptNames(qsizetype expected)
    {
        _names.reserve(expected);
        _seen.reserve(expected);
    }
    void keep(QString name)
    {
        if (name.isEmpty() || _seen.contains(QStringView(name)))
            return;
        _names.append(std::move(name));
        _seen.insert(QStringView(_names.constLast()));
    }
    // Keeps a copy of `name`, a view of text that outlives the parse: one
    // look into the set, and a copy only of a name not seen before.
    void keep_view(QStringView name)
    {
        const qsizetype before = _seen.size();
        _seen.insert(name);
        if (_seen.size() != before)
            _names.append(name.toString());
    }
    QStringList take() { return std::move(_names); }

private:
    QStringList _names;
    QSet<QStringView> _seen;
};

// Tag text exactly as format_tags writes it, in ASCII: names of no capital
// letter and no separator, each once, joined by ", ".
bool is_formatted_ascii(const QString &value)
{
    const qsizetype size = value.size();
    QSet<QStringView> seen;
    seen.reserve(value.count(u',') + 1);
    for (qsizetype i = 0; i < size;) {
        const qsizetype start = i;
        while (i < size) {
            const char16_t c = value.at(i).unicode();
            if (c >= 0x80 || (c >= u'A' && c <= u'Z'))
                return false;
            if (separates_ascii(c))
                break;
            ++i;
        }
        if (i == start)
            return false;
        const qsizetype before = seen.size();
        seen.insert(QStringView(value).mid(start, i - start));
        if (seen.size() == before)
            return false;
        if (i == size)
            return true;
        if (i + 2 >= size || value.at(i) != u',' || value.at(i + 1) != u' ')
            return false;
        i += 2;
    }
    return true;
}

} // namespace

QStringList parse_tags(const QString &value)
{
    KeptNames kept(value.count(u',') + 1);
    // Tag lists are read for every note: ASCII text is split in one pass,
    // without the copies of the general rule below, to the same result.
    if (is_ascii(value)) {
        const qsizetype size = value.size();
        for (qsizetype i = 0; i < size;) {
            while (i < size && separates_ascii(value.at(i).unicode()))
                ++i;
            const qsizetype start = i;
            while (i < size && !separates_ascii(value.at(i).unicode()))
                ++i;
            if (i == start)
                continue;
            const QStringView piece = QStringView(value).mid(start, i - start);
            if (has_ascii_capital(piece))
                kept.keep(text::lower(piece.toString()));
            else
                kept.keep_view(piece);
        }
        return kept.take();
    }

    QString spaced = value;
    spaced.replace(QLatin1Char('#'), QLatin1Char(' ')).replace(QLatin1Char(','), QLatin1Char(' '));
    for (const QString &piece : text::split_whitespace(spaced))
        kept.keep(text::lower(text::trim(piece)));
    return kept.take();
}

namespace {

// Tag text at least this long is remembered once found in the stored form.
constexpr qsizetype REMEMBERED_FROM = 65536;

// A text told by its length and two unrelated hashes of it: a text of a
// great many tags, without holding on to it.
struct TextPrint {
    qsizetype size = -1;
    size_t first = 0;
    size_t second = 0;
    bool operator==(const TextPrint &) const = default;
};

TextPrint print_of(const QString &value)
{
    const std::u16string_view units(reinterpret_cast<const char16_t *>(value.constData()),
                                    size_t(value.size()));
    return {value.size(), std::hash<std::u16string_view>()(units), qHash(value, 0x9e3779b9U)};
}

// The last long text found in the stored form. A note's tag text comes back
// unchanged with every save of the note: told apart at the cost of hashing
// it, instead of checking each of a million names for a repeat.
QMutex formatted_mutex;
TextPrint last_formatted;

} // namespace

QString format_tags(const QString &value)
{
    const bool long_text = value.size() >= REMEMBERED_FROM;
    TextPrint print;
    if (long_text) {
        print = print_of(value);
        const QMutexLocker lock(&formatted_mutex);
        if (print == last_formatted)
            return value;
    }
    // Stored tag text is already in this form: it comes back as it is,
    // without a list of a great many names built and joined again.
    if (is_formatted_ascii(value)) {
        if (long_text) {
            const QMutexLocker lock(&formatted_mutex);
            last_formatted = print;
        }
        return value;
    }
    return parse_tags(value).join(QStringLiteral(", "));
}
