/*
 * Claims the platform's text-editing key bindings for editable text fields, so such a key reaches
 * the field as a key press instead of triggering a window shortcut. An event filter installed on a
 * field watches each ShortcutOverride event. When the field is a writable QLineEdit, QTextEdit or
 * QPlainTextEdit and the key matches one of the listed bindings, the filter accepts the override.
 */
#include "editing/editingkeys.h"

#include <QEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace editing {

namespace {

// The platform's text-editing bindings that QLineEdit and QTextEdit act on.
constexpr QKeySequence::StandardKey EDITING_KEYS[] = {
    QKeySequence::DeleteStartOfWord,
    QKeySequence::DeleteEndOfWord,
    QKeySequence::DeleteEndOfLine,
    QKeySequence::DeleteCompleteLine,
    QKeySequence::Backspace,
    QKeySequence::Delete,
    QKeySequence::Undo,
    QKeySequence::Redo,
    QKeySequence::Cut,
    QKeySequence::Copy,
    QKeySequence::Paste,
    QKeySequence::SelectAll,
    QKeySequence::MoveToNextChar,
    QKeySequence::MoveToPreviousChar,
    QKeySequence::MoveToNextWord,
    QKeySequence::MoveToPreviousWord,
    QKeySequence::MoveToStartOfLine,
    QKeySequence::MoveToEndOfLine,
    QKeySequence::MoveToStartOfBlock,
    QKeySequence::MoveToEndOfBlock,
    QKeySequence::MoveToStartOfDocument,
    QKeySequence::MoveToEndOfDocument,
    QKeySequence::SelectNextChar,
    QKeySequence::SelectPreviousChar,
    QKeySequence::SelectNextWord,
    QKeySequence::SelectPreviousWord,
    QKeySequence::SelectStartOfLine,
    QKeySequence::SelectEndOfLine,
    QKeySequence::SelectStartOfBlock,
    QKeySequence::SelectEndOfBlock,
    QKeySequence::SelectStartOfDocument,
    QKeySequence::SelectEndOfDocument,
};

// QPlainTextEdit does not derive from QTextEdit, so each class needs its own cast. Read-only
// fields and any other object give false.
bool is_editable_text_field(const QObject *watched)
{
    if (const auto *line = qobject_cast<const QLineEdit *>(watched))
        return !line->isReadOnly();
    if (const auto *text = qobject_cast<const QTextEdit *>(watched))
        return !text->isReadOnly();
    if (const auto *plain = qobject_cast<const QPlainTextEdit *>(watched))
        return !plain->isReadOnly();
    return false;
}

} // namespace

bool is_text_editing_key(const QKeyEvent &event)
{
    // QKeyEvent::matches counts only an exact match against any sequence the platform binds to the
    // standard key, so a partial chord is not claimed.
    for (const QKeySequence::StandardKey key : EDITING_KEYS) {
        if (event.matches(key))
            return true;
    }
    return false;
}

void EditingKeyClaim::install(QObject *field)
{
    // The filter is a child of the field and is deleted with it. Each call adds one more filter.
    field->installEventFilter(new EditingKeyClaim(field));
}

bool EditingKeyClaim::eventFilter(QObject *watched, QEvent *event)
{
    // Accepting the override hands the key to the field as a key press and
    // keeps every shortcut from seeing it.
    if (event->type() == QEvent::ShortcutOverride && is_editable_text_field(watched) &&
        is_text_editing_key(*static_cast<QKeyEvent *>(event)))
        event->accept();
    // The event is never consumed here. Accepting the override only marks it, and normal delivery
    // continues.
    return false;
}

} // namespace editing
