#include "store/tags.h"

#include "common/text.h"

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
    // Tag lists are read for every note: ASCII text is split in one pass,
    // without the copies of the general rule below, to the same result.
    if (is_ascii(value)) {
        QStringList names;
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
            if (i > start) {
                const QString name = text::lower(value.mid(start, i - start));
                if (!names.contains(name))
                    names.append(name);
            }
        }
        return names;
    }

    QString spaced = value;
    spaced.replace(QLatin1Char('#'), QLatin1Char(' ')).replace(QLatin1Char(','), QLatin1Char(' '));
    QStringList names;
    for (const QString &piece : text::split_whitespace(spaced)) {
        const QString name = text::lower(text::trim(piece));
        if (!name.isEmpty() && !names.contains(name))
            names.append(name);
    }
    return names;
}

QString format_tags(const QString &value)
{
    return parse_tags(value).join(QStringLiteral(", "));
}
