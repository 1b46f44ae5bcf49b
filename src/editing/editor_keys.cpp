// Bracket and quote auto-pairing of MarkdownTextEdit.

#include "editing/editor.h"

#include "editing/log.h"
#include "presentation/failure.h"

#include <QKeyEvent>
#include <QTextCursor>
#include <QTextDocument>

void MarkdownTextEdit::keyPressEvent(QKeyEvent *event)
{
    // Qt would insert U+2028 here, which the note keeps as typed and no
    // Markdown reader takes for a line break: the line breaks as with Enter.
    if (event->matches(QKeySequence::InsertLineSeparator) && !isReadOnly()) {
        QTextCursor cursor = textCursor();
        cursor.insertBlock();
        setTextCursor(cursor);
        event->accept();
        return;
    }
    try {
        if (_handle_pairing(event))
            return;
    } catch (...) {
        // The key is not lost: the plain editor handles it as if pairing were off.
        qCWarning(lc_editing).noquote()
            << "Auto-pairing failed:" << failure_text(std::current_exception());
    }
    QPlainTextEdit::keyPressEvent(event);
}

bool MarkdownTextEdit::_handle_pairing(const QKeyEvent *event)
{
    // A read-only editor must not be changed by typing.
    if (!_auto_pair_enabled || isReadOnly())
        return false;
    QTextCursor cursor = textCursor();
    const QString typed = event->text();
    // Block breaks read as U+2029, which no rule treats differently from a line feed.
    const QTextDocument *doc = document();
    const auto around =
        editing::caret_neighbours(doc->characterCount() - 1, // without the final block break
                                  cursor.position(),
                                  [doc](qsizetype i) { return doc->characterAt(int(i)); });
    const auto action =
        editing::pairing_action(event->key(), typed, cursor.hasSelection(), around);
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
