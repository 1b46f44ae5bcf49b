// Bracket and quote auto-pairing of MarkdownTextEdit.

#include "editing/editor.h"

#include <QKeyEvent>
#include <QTextCursor>
#include <QTextDocument>

namespace {

// The characters on either side of a document position, read from the
// document itself: copying a large note's whole text on every key press
// would be too slow. Block breaks read as U+2029, which no rule treats
// differently from the line feed of the plain text.
editing::CaretNeighbours neighbours_in(const QTextDocument &document, int position)
{
    const int length = document.characterCount() - 1; // without the final block break
    editing::CaretNeighbours around;
    if (position > 0 && position <= length) {
        const QChar last = document.characterAt(position - 1);
        around.before = last.unicode();
        if (last.isLowSurrogate() && position >= 2) {
            const QChar high = document.characterAt(position - 2);
            if (high.isHighSurrogate())
                around.before = QChar::surrogateToUcs4(high, last);
        }
    }
    if (position >= 0 && position < length) {
        const QChar next = document.characterAt(position);
        around.after = next.unicode();
        if (next.isHighSurrogate() && position + 1 < length) {
            const QChar low = document.characterAt(position + 1);
            if (low.isLowSurrogate())
                around.after = QChar::surrogateToUcs4(next, low);
        }
    }
    return around;
}

} // namespace

void MarkdownTextEdit::keyPressEvent(QKeyEvent *event)
{
    try {
        if (_handle_pairing(event))
            return;
    } catch (...) {
        return;
    }
    QTextEdit::keyPressEvent(event);
}

bool MarkdownTextEdit::_handle_pairing(const QKeyEvent *event)
{
    // A read-only editor must not be changed by typing.
    if (!_auto_pair_enabled || isReadOnly())
        return false;
    QTextCursor cursor = textCursor();
    const QString typed = event->text();
    const auto action = editing::pairing_action(event->key(), typed, cursor.hasSelection(),
                                                neighbours_in(*document(), cursor.position()));
    switch (action) {
    case editing::PairingAction::PassOn:
        return false;
    case editing::PairingAction::DeletePair:
        cursor.deletePreviousChar();
        cursor.deleteChar();
        break;
    case editing::PairingAction::StepOver:
        cursor.movePosition(QTextCursor::Right);
        break;
    case editing::PairingAction::Wrap: {
        QString selected = cursor.selectedText();
        selected.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
        cursor.insertText(typed + selected + QChar(editing::closer_of(typed.at(0).unicode())));
        break;
    }
    case editing::PairingAction::InsertPair:
        cursor.insertText(typed + QChar(editing::closer_of(typed.at(0).unicode())));
        cursor.movePosition(QTextCursor::Left);
        break;
    }
    setTextCursor(cursor);
    return true;
}
