#include "app/backlinkexcerpt.h"

#include "common/text.h"

#include <QRegularExpression>

#include <algorithm>

QString backlink_excerpt(const QString &body, const QString &target_title, int limit)
{
    const QString flat = text::collapse_whitespace(text::replace_lone_surrogates(body));
    // Not a general link pattern: the first link to one known title, blanks
    // allowed inside the brackets and letter case ignored. It differs on
    // purpose from the store's backlink pattern (store/search.cpp: which notes
    // link here) and the editor's NOTE_LINK_PATTERN (editing/editor_patterns.cpp:
    // what a click opens); do not merge the three.
    const QString space = QString::fromLatin1(text::SPACE_CLASS) + QLatin1Char('*');
    const QRegularExpression pattern(
        QStringLiteral("\\[\\[") + space +
            QRegularExpression::escape(text::replace_lone_surrogates(text::trim(target_title))) +
            space + QStringLiteral("\\]\\]"),
        QRegularExpression::UseUnicodePropertiesOption | QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = pattern.match(flat);
    if (!match.hasMatch())
        return text::left_code_points(flat, limit);

    const qsizetype length = text::code_point_count(flat);
    const qsizetype match_start = text::code_point_count(flat.left(match.capturedStart()));
    const qsizetype match_end = text::code_point_count(flat.left(match.capturedEnd()));
    const qsizetype half = limit / 2;
    const qsizetype start = std::max<qsizetype>(0, match_start - half);
    const qsizetype end = std::min(length, match_end + half);

    QString excerpt = text::mid_code_points(flat, start, end - start);
    if (start > 0)
        excerpt = QStringLiteral(u"\u2026") + text::trim_start(excerpt);
    if (end < length)
        excerpt = text::trim_end(excerpt) + QStringLiteral(u"\u2026");
    return excerpt;
}
