#include "app/linkrewrite.h"

#include "common/text.h"

namespace {

const QString FENCE = QStringLiteral("```");

QString
rewrite_outside_code(const QString &line, const QRegularExpression &link_pattern,
                     const std::function<QString(const QRegularExpressionMatch &)> &replacement)
{
    // Parts at even positions lie outside inline code; an unmatched backtick
    // leaves the rest of the line as it is.
    QStringList parts = line.split(QLatin1Char('`'));
    for (qsizetype i = 0; i < parts.size(); i += 2) {
        const QString part = parts[i];
        QString rewritten;
        qsizetype last = 0;
        auto matches = link_pattern.globalMatch(part);
        while (matches.hasNext()) {
            const QRegularExpressionMatch match = matches.next();
            rewritten += part.mid(last, match.capturedStart() - last);
            rewritten += replacement(match);
            last = match.capturedEnd();
        }
        rewritten += part.mid(last);
        parts[i] = rewritten;
    }
    return parts.join(QLatin1Char('`'));
}

} // namespace

QString note_link_markdown(const QString &label, qint64 note_id)
{
    QString escaped = label;
    escaped.replace(QLatin1Char('['), QStringLiteral("\\["));
    escaped.replace(QLatin1Char(']'), QStringLiteral("\\]"));
    return QStringLiteral("[") + escaped + QStringLiteral("](") + QLatin1String(NOTE_URL_SCHEME) +
           QLatin1Char(':') + QString::number(note_id) + QLatin1Char(')');
}

QString
rewrite_note_links(const QString &markdown, const QRegularExpression &link_pattern,
                   const std::function<QString(const QRegularExpressionMatch &)> &replacement)
{
    // A lone surrogate would make the pattern match nothing at all.
    const QStringList lines = text::split_lines(text::replace_lone_surrogates(markdown), true);
    QString result;
    result.reserve(markdown.size());
    bool fenced = false;
    for (const QString &line : lines) {
        if (text::trim_start(line).startsWith(FENCE)) {
            fenced = !fenced;
            result += line;
        } else if (fenced) {
            result += line;
        } else {
            result += rewrite_outside_code(line, link_pattern, replacement);
        }
    }
    return result;
}

std::optional<qint64> note_id_from_url(const QUrl &url)
{
    if (url.scheme() != QLatin1String(NOTE_URL_SCHEME))
        return std::nullopt;
    const QString path = url.path(QUrl::FullyEncoded);
    if (path.isEmpty() || path.size() > 18)
        return std::nullopt;
    for (const QChar c : path) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    }
    const qint64 id = path.toLongLong();
    if (id <= 0)
        return std::nullopt;
    return id;
}
