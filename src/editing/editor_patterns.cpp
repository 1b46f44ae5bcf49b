#include "editing/editor_patterns.h"

#include "common/text.h"

#include <algorithm>
#include <array>
#include <utility>

namespace editing {

namespace {

QRegularExpression unicode_pattern(const QString &pattern)
{
    return QRegularExpression(pattern, QRegularExpression::UseUnicodePropertiesOption);
}

// Letters and numerals that are not decimal digits: a word character that is
// neither a digit nor the underscore.
constexpr const char *WORD_LETTER = "[\\p{L}\\p{Nl}\\p{No}]";

bool in_any_span(const QList<std::pair<qsizetype, qsizetype>> &spans, qsizetype at)
{
    for (const auto &[start, end] : spans)
        if (start <= at && at < end)
            return true;
    return false;
}

// The first match of pattern whose range [start, end] holds offset.
std::optional<QRegularExpressionMatch> match_holding(const QRegularExpression &pattern,
                                                     const QString &line, qsizetype offset)
{
    auto matches = pattern.globalMatch(text::replace_lone_surrogates(line));
    while (matches.hasNext()) {
        const auto match = matches.next();
        // Matches come in order of their start: none after this one can hold offset.
        if (match.capturedStart() > offset)
            break;
        if (offset <= match.capturedEnd())
            return match;
    }
    return std::nullopt;
}

} // namespace

const QRegularExpression TAG_PATTERN =
    unicode_pattern(QStringLiteral("(?<![\\p{L}\\p{N}_#])#([A-Za-z0-9][\\p{L}\\p{N}_-]*)"));
// What a click on a link in the text opens: everything between the brackets,
// "[" included. It differs on purpose from the store's backlink pattern
// (store/search.cpp: which notes link to a note, no "[" inside) and from the
// excerpt's pattern (app/backlinkexcerpt.cpp: one known title found in
// flattened text); do not merge the three.
const QRegularExpression NOTE_LINK_PATTERN =
    unicode_pattern(QStringLiteral("\\[\\[([^\\]\\n]+)\\]\\]"));
const QRegularExpression WORD_PATTERN =
    unicode_pattern(QStringLiteral("%1+(?:['\\x{2019}]%1+)?").arg(QLatin1String(WORD_LETTER)));
const QRegularExpression URL_PATTERN = unicode_pattern(
    QStringLiteral("(?:https?://|www\\.)%1+").arg(QLatin1String(text::NOT_SPACE_CLASS)));
const QRegularExpression INLINE_CODE_PATTERN = unicode_pattern(QStringLiteral("`[^`]*`"));
const QRegularExpression HASHTAG_PATTERN =
    unicode_pattern(QStringLiteral("#[A-Za-z0-9][\\p{L}\\p{N}_-]*"));

namespace {

const QString FENCE = QStringLiteral("```");

// A fence line is never examined, whether it opens or closes a block.
bool is_fence_line(const QString &line)
{
    return text::trim_start(line).startsWith(FENCE);
}

} // namespace

bool toggles_fence(const QString &lines)
{
    // Most lines hold no fence at all: they are not split or trimmed.
    if (!lines.contains(FENCE))
        return false;
    bool toggles = false;
    for (const QString &line : text::split_lines(lines))
        if (is_fence_line(line))
            toggles = !toggles;
    return toggles;
}

QList<Misspelling> spellcheck_candidates(const QString &document_text, int offset, bool fenced)
{
    // Same length as the document, so offsets still are document positions.
    const QString all = text::replace_lone_surrogates(document_text);
    // Each excluding pattern with the texts one of which its every match holds:
    // most lines hold none, and a search that cannot match is skipped.
    const std::array<std::pair<const QRegularExpression *, QStringList>, 3> excluding = {{
        {&URL_PATTERN, {QStringLiteral("http"), QStringLiteral("www.")}},
        {&INLINE_CODE_PATTERN, {QStringLiteral("`")}},
        {&HASHTAG_PATTERN, {QStringLiteral("#")}},
    }};

    QList<Misspelling> candidates;
    candidates.reserve(all.size() / 6);
    QList<std::pair<qsizetype, qsizetype>> spans;
    for (const QString &line : text::split_lines(all, true)) {
        const int length = int(line.size());
        if (is_fence_line(line)) {
            fenced = !fenced;
            offset += length;
            continue;
        }
        if (fenced) {
            offset += length;
            continue;
        }
        spans.clear();
        for (const auto &[pattern, needles] : excluding) {
            if (std::none_of(needles.begin(), needles.end(),
                             [&line](const QString &needle) { return line.contains(needle); }))
                continue;
            auto matches = pattern->globalMatch(line);
            while (matches.hasNext()) {
                const auto match = matches.next();
                spans.append({match.capturedStart(), match.capturedEnd()});
            }
        }
        auto words = WORD_PATTERN.globalMatch(line);
        while (words.hasNext()) {
            const auto match = words.next();
            // Only where a word begins decides; it may run on into an excluded span.
            if (in_any_span(spans, match.capturedStart()))
                continue;
            candidates.append({offset + int(match.capturedStart()),
                               offset + int(match.capturedEnd()), match.captured(0)});
        }
        offset += length;
    }
    return candidates;
}

std::optional<QString> tag_in_line(const QString &line, qsizetype offset)
{
    if (const auto match = match_holding(TAG_PATTERN, line, offset))
        return text::lower(match->captured(1));
    return std::nullopt;
}

std::optional<QString> note_link_in_line(const QString &line, qsizetype offset)
{
    if (const auto match = match_holding(NOTE_LINK_PATTERN, line, offset))
        return text::trim(match->captured(1));
    return std::nullopt;
}

} // namespace editing
