#include "store/tags.h"

#include "common/text.h"

QStringList parse_tags(const QString &value)
{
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
