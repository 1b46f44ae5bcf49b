// The context menu of MarkdownTextEdit: corrections for a misspelt word and
// adding it to the personal word list.

#include "editing/editor.h"

#include "editing/log.h"
#include "editing/spellcase.h"
#include "editing/spellcheck.h"
#include "presentation/dialogs.h"
#include "presentation/failure.h"
#include "presentation/i18n.h"
#include "presentation/plaintext.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>

void MarkdownTextEdit::contextMenuEvent(QContextMenuEvent *event)
{
    try {
        const std::unique_ptr<QMenu> menu = build_context_menu(event->pos());
        menu->exec(event->globalPos());
    } catch (...) {
        // A checker that fails while the menu is built: no menu at all.
        qCWarning(lc_editing).noquote()
            << "Context menu failed:" << failure_text(std::current_exception());
    }
}

std::unique_ptr<QMenu> MarkdownTextEdit::build_context_menu(const QPoint &position)
{
    // The ranges below must describe the text as it is now: a check still
    // waiting for its delay runs first.
    if (_spellcheck_timer->isActive()) {
        _spellcheck_timer->stop();
        run_spellcheck();
    }

    std::unique_ptr<QMenu> menu(createStandardContextMenu());
    const editing::Misspelling *found = _misspelling_at(cursorForPosition(position).position());
    // A read-only text offers no correction: it could not be kept.
    if (!found || !_spellchecker || isReadOnly())
        return menu;

    const editing::Misspelling misspelling = *found;
    // Offered, and inserted, in the word's own case pattern: "Reveiw" at the
    // start of a sentence becomes "Review", not "review".
    QStringList corrections;
    for (const QString &suggestion : _spellchecker->suggestions(misspelling.word)) {
        const QString correction = editing::match_case(misspelling.word, suggestion);
        if (!corrections.contains(correction))
            corrections.append(correction);
    }

    menu->addSeparator();
    QAction *heading = menu->addAction(literal_label(
        i18n::tr(QStringLiteral("spellcheck.suggestion_heading"), {{"word", misspelling.word}})));
    heading->setEnabled(false);
    for (const QString &correction : corrections) {
        QAction *action = menu->addAction(literal_label(correction));
        connect(action, &QAction::triggered, this, [this, misspelling, correction] {
            try {
                // Replace only a range that still holds the word it was offered for.
                if (_range_holds(misspelling.start, misspelling.end, misspelling.word))
                    _replace_word(misspelling.start, misspelling.end, correction);
            } catch (...) {
                // The word stays as it was, which the user sees.
                qCWarning(lc_editing).noquote()
                    << "Correction not made:" << failure_text(std::current_exception());
            }
        });
    }
    QAction *add = menu->addAction(i18n::tr(QStringLiteral("spellcheck.add_personal")));
    connect(add, &QAction::triggered, this, [this, word = misspelling.word] {
        try {
            _add_personal_word(word);
        } catch (...) {
            // The checker has learnt the word for now, but the list does not
            // hold it: the user must know that it will not be kept.
            const QString error = failure_text(std::current_exception());
            qCWarning(lc_editing).noquote() << "Adding to the personal word list failed:" << error;
            try {
                dialogs().warning(this, i18n::tr(QStringLiteral("app.name")),
                                  i18n::tr(QStringLiteral("spellcheck.add_failed"),
                                           {{QStringLiteral("error"), error}}));
            } catch (...) {
                qCWarning(lc_editing).noquote() << "Could not tell that the word is not kept:"
                                                << failure_text(std::current_exception());
            }
        }
    });
    return menu;
}

const editing::Misspelling *MarkdownTextEdit::_misspelling_at(int position) const
{
    for (const auto &misspelling : _misspellings)
        if (misspelling.start <= position && position <= misspelling.end)
            return &misspelling;
    return nullptr;
}

bool MarkdownTextEdit::_range_holds(int start, int end, const QString &word) const
{
    const int length = document()->characterCount() - 1;
    if (start < 0 || end > length || start > end)
        return false;
    QTextCursor cursor(document());
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    return cursor.selectedText() == word;
}

void MarkdownTextEdit::_replace_word(int start, int end, const QString &replacement)
{
    QTextCursor cursor = textCursor();
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    cursor.insertText(replacement);
    setTextCursor(cursor);
}

void MarkdownTextEdit::_add_personal_word(const QString &word)
{
    if (!_spellchecker)
        return;
    _spellchecker->add(word);
    run_spellcheck();
}
