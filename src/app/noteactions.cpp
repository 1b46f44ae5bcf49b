/*
 * Stateless helpers for the note-actions menu: title-casing labels run by run of letters,
 * appending a tab and the shortcut, shortening a note title and isolating it by direction for the
 * delete prompt, and placing the menu to the left of its anchor. Each builds its result from its
 * arguments alone.
 */
#include "app/noteactions.h"

#include "common/text.h"

#include <QChar>
#include <QList>

#include <algorithm>

QString title_case(const QString &label)
{
    QString result;
    result.reserve(label.size());
    bool in_run = false;
    for (const char32_t c : label.toUcs4()) {
        const bool letter = QChar::isLetter(c);
        const QString one = QString::fromUcs4(&c, 1);
        if (!letter) {
            result += one;
        } else if (in_run) {
            result += text::lower(one);
        } else {
            const char32_t title = QChar::toTitleCase(c);
            result += QString::fromUcs4(&title, 1);
        }
        // Any non-letter ends a run, so "don't" becomes "Don'T".
        in_run = letter;
    }
    return result;
}

QString note_action_menu_text(const QString &label, const QString &shortcut_text)
{
    if (shortcut_text.isEmpty())
        return label;
    return label + QLatin1Char('\t') + shortcut_text;
}

QString prompt_title(const QString &title, const QString &untitled)
{
    QString shown = text::collapse_whitespace(title);
    if (shown.isEmpty())
        shown = untitled;
    // A 70-point title keeps its first 59 points, trimmed, plus the ellipsis, so it is at most 60.
    if (text::code_point_count(shown) > PROMPT_TITLE_CODE_POINTS)
        shown = text::trim_end(text::left_code_points(shown, PROMPT_TITLE_CODE_POINTS - 1)) +
                QChar(0x2026);
    return QChar(0x2068) + shown + QChar(0x2069);
}

QPoint note_actions_menu_position(const QPoint &anchor, int menu_width,
                                  const std::optional<QRect> &available)
{
    // Anchor x 500 and width 200 give x 300, raised to the area's left edge if that is further
    // right.
    int x = anchor.x() - menu_width;
    if (available)
        x = std::max(x, available->left());
    return {x, anchor.y()};
}
