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

// The same rule for text that is all ASCII, where white space is 0x09-0x0D,
// 0x1C-0x20 and lower-casing maps A-Z alone; tag lists are read for every note.
QStringList parse_ascii_tags(const QString &value)
{
    QStringList names;
    const qsizetype size = value.size();
    for (qsizetype i = 0; i < size;) {
        const auto separates = [&](qsizetype at) {
            const char16_t c = value.at(at).unicode();
            return c == u'#' || c == u',' || (c >= 0x09 && c <= 0x0d) || (c >= 0x1c && c <= 0x20);
        };
        while (i < size && separates(i))
            ++i;
        const qsizetype start = i;
        while (i < size && !separates(i))
            ++i;
        if (i > start) {
            QString name = value.mid(start, i - start);
            for (QChar &c : name)
                if (c >= u'A' && c <= u'Z')
                    c = QChar(c.unicode() + 32);
            if (!names.contains(name))
                names.append(name);
        }
    }
    return names;
}

} // namespace

QStringList parse_tags(const QString &value)
{
    if (is_ascii(value))
        return parse_ascii_tags(value);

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
