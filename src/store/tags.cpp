#include "store/tags.h"

#include "common/text.h"

#include <QSet>

namespace {

bool is_ascii(const QString &value)
{
    for (const QChar c : value)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}

} // namespace

QStringList parse_tags(const QString &value)
{
    // A note may hold a great many tags: repeats are found through a hash
    // set, so the cost grows with the text, not with its square.
    QStringList names;
    QSet<QString> seen;
    const auto keep = [&names, &seen](QString name) {
        if (name.isEmpty())
            return;
        const qsizetype before = seen.size();
        seen.insert(name);
        if (seen.size() != before)
            names.append(std::move(name));
    };
    // Tag lists are read for every note: ASCII text is split in one pass,
    // without the copies of the general rule below, to the same result.
    if (is_ascii(value)) {
        const qsizetype size = value.size();
        const auto separates = [&value](qsizetype at) {
            const char16_t c = value.at(at).unicode();
            return c == u'#' || c == u',' || text::is_space(c);
        };
        for (qsizetype i = 0; i < size;) {
            while (i < size && separates(i))
                ++i;
            const qsizetype start = i;
            while (i < size && !separates(i))
                ++i;
            if (i > start)
                keep(text::lower(value.mid(start, i - start)));
        }
        return names;
    }

    QString spaced = value;
    spaced.replace(QLatin1Char('#'), QLatin1Char(' ')).replace(QLatin1Char(','), QLatin1Char(' '));
    for (const QString &piece : text::split_whitespace(spaced))
        keep(text::lower(text::trim(piece)));
    return names;
}

QString format_tags(const QString &value)
{
    return parse_tags(value).join(QStringLiteral(", "));
}
