/*
 * Rewrites note links in Markdown outside code, and reads note ids back from clicked links.
 * rewrite_note_links walks the lines and tracks fenced blocks. It hands every other line to
 * rewrite_outside_code, which splits on backticks and applies the caller's replacement to each
 * match. note_link_titles reuses that walk only to collect titles, and note_link_markdown builds
 * the escaped link a replacement can return.
 */
#include "app/linkrewrite.h"

#include "common/text.h"

#include <QSet>

namespace {

const QString FENCE = QStringLiteral("```");

QString
rewrite_outside_code(const QString &line, const QRegularExpression &link_pattern,
                     const std::function<QString(const QRegularExpressionMatch &)> &replacement)
{
    // Parts at even positions lie outside inline code; an unmatched backtick
    // leaves the rest of the line as it is.
    QStringList parts = line.split(QLatin1Char('`'));
    // For "a `[[x]]` [[y]]" the parts are "a ", "[[x]]" and " [[y]]"; only parts 0 and 2 are
    // searched, so only [[y]] is replaced.
    for (qsizetype i = 0; i < parts.size(); i += 2) {
        const QString part = parts[i];
        QString rewritten;
        qsizetype last = 0;
        auto matches = link_pattern.globalMatch(part);
        while (matches.hasNext()) {
            const QRegularExpressionMatch match = matches.next();
            // Text between the previous match's end and this match's start is copied unchanged
            // before the replacement.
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

QString escape_markdown_punctuation(const QString &text)
{
    // CommonMark lets a backslash escape exactly the ASCII punctuation
    // characters, and any of them may start markup (emphasis, code, HTML,
    // entities, a trailing backslash that swallows the closing bracket).
    QString escaped;
    // Each character becomes at most two, so twice the size never has to grow.
    escaped.reserve(text.size() * 2);
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const bool punctuation = (u >= 0x21 && u <= 0x2F) || (u >= 0x3A && u <= 0x40) ||
                                 (u >= 0x5B && u <= 0x60) || (u >= 0x7B && u <= 0x7E);
        if (punctuation)
            escaped += QLatin1Char('\\');
        escaped += c;
    }
    return escaped;
}

QString note_link_markdown(const QString &label, qint64 note_id)
{
    // For label "x*y" and id 42 this gives "[x\*y](", then the scheme, then ":42)".
    return QStringLiteral("[") + escape_markdown_punctuation(label) + QStringLiteral("](") +
           QLatin1String(NOTE_URL_SCHEME) + QLatin1Char(':') + QString::number(note_id) +
           QLatin1Char(')');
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
        // A fence line flips the state and is itself copied unchanged; an unclosed fence leaves
        // every later line as written.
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

QStringList note_link_titles(const QString &markdown, const QRegularExpression &link_pattern)
{
    QStringList titles;
    QSet<QString> seen;
    // The walk serves only to find the matches: the rewritten text and the empty replacements are
    // discarded.
    rewrite_note_links(markdown, link_pattern, [&](const QRegularExpressionMatch &match) {
        // Titles that differ only in surrounding spaces count once.
        const QString title = text::trim(match.captured(1));
        if (!seen.contains(title)) {
            seen.insert(title);
            titles.append(title);
        }
        return QString();
    });
    return titles;
}

std::optional<qint64> note_id_from_url(const QUrl &url)
{
    if (url.scheme() != QLatin1String(NOTE_URL_SCHEME))
        return std::nullopt;
    // FullyEncoded keeps non-ASCII characters percent-encoded, so they fail the digit check below.
    const QString path = url.path(QUrl::FullyEncoded);
    // Eighteen digits stay below the largest qint64, so the conversion cannot overflow.
    if (path.isEmpty() || path.size() > 18)
        return std::nullopt;
    for (const QChar c : path) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    }
    const qint64 id = path.toLongLong();
    // Rejects all-zero paths such as "0" or "000".
    if (id <= 0)
        return std::nullopt;
    return id;
}
