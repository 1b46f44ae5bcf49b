// Note-link and tag activation of MarkdownTextEdit: the pointing hand over
// them and a left-button release that reports them.

#include "editing/editor.h"

#include "editing/log.h"
#include "presentation/failure.h"

#include <QMouseEvent>
#include <QTextBlock>
#include <QTextCursor>

// Maps the viewport point to a document cursor and hands its block's text and offset within the
// block to tag_in_line, so a point just past the tag's last character still counts.
std::optional<QString> MarkdownTextEdit::_tag_at(const QPoint &position) const
{
    const QTextCursor cursor = cursorForPosition(position);
    return editing::tag_in_line(cursor.block().text(), cursor.positionInBlock());
}

std::optional<QString> MarkdownTextEdit::_note_link_at(const QPoint &position) const
{
    const QTextCursor cursor = cursorForPosition(position);
    return editing::note_link_in_line(cursor.block().text(), cursor.positionInBlock());
}

void MarkdownTextEdit::mouseMoveEvent(QMouseEvent *event)
{
    try {
        const QPoint point = event->position().toPoint();
        const auto tag = _tag_at(point);
        // A target needs a non-empty name; the note link is looked up only when no tag is found.
        bool on_target = tag && !tag->isEmpty();
        if (!on_target) {
            const auto title = _note_link_at(point);
            on_target = title && !title->isEmpty();
        }
        viewport()->setCursor(on_target ? Qt::PointingHandCursor : Qt::IBeamCursor);
    } catch (...) {
        qCWarning(lc_editing).noquote()
            << "Link lookup failed:" << failure_text(std::current_exception());
    }
    // Always reached, even after a failed lookup, so selecting by dragging still works over links
    // and tags.
    QPlainTextEdit::mouseMoveEvent(event);
}

void MarkdownTextEdit::mouseReleaseEvent(QMouseEvent *event)
{
    try {
        const QPoint point = event->position().toPoint();
        // Both lookups run for any button, but only a left-button release reports.
        const bool left = event->button() == Qt::LeftButton;
        // A link wins over a tag written inside its brackets.
        const auto title = _note_link_at(point);
        if (title && !title->isEmpty() && left) {
            // Returning here skips the plain release handler, so the click does not also move the
            // caret.
            emit note_link_clicked(*title);
            return;
        }
        const auto tag = _tag_at(point);
        if (tag && !tag->isEmpty() && left) {
            emit tag_clicked(*tag);
            return;
        }
    } catch (...) {
        // The click still places the caret as in a plain editor.
        qCWarning(lc_editing).noquote()
            << "Link lookup failed:" << failure_text(std::current_exception());
    }
    // Reached for other buttons, for a release away from any link or tag, and after a failed
    // lookup.
    QPlainTextEdit::mouseReleaseEvent(event);
}
