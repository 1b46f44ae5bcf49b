// MainWindow: the rendered Markdown preview and its note links.

#include "app/linkrewrite.h"
#include "app/mainwindow.h"

#include "common/errors.h"
#include "common/text.h"
#include "editing/editor.h"

#include <QTextBrowser>

void MainWindow::toggle_preview()
{
    const bool show = preview->isHidden();
    if (show)
        _update_preview(body_edit->toPlainText());
    preview->setVisible(show);
    body_edit->setVisible(!show);
    if (!show)
        body_edit->setFocus();
}

void MainWindow::_update_preview(const QString &markdown)
{
    preview->setMarkdown(rewrite_note_links(
        markdown, MarkdownTextEdit::NOTE_LINK_PATTERN,
        [this](const QRegularExpressionMatch &match) { return _preview_link_replacement(match); }));
}

QString MainWindow::_preview_link_replacement(const QRegularExpressionMatch &match)
{
    const QString title = text::trim(match.captured(1));
    const std::optional<Note> note = repository->find_by_title(title);
    if (!note)
        return match.captured(0);
    return note_link_markdown(title, note->id());
}

void MainWindow::open_preview_link(const QUrl &url)
{
    const std::optional<qint64> note_id = note_id_from_url(url);
    if (!note_id)
        return;
    try {
        repository->get(*note_id);
    } catch (const NotFoundError &) {
        return;
    }
    // The id, not the title: another note may share the title.
    if (!save_current(false))
        return;
    _show_note_in_view(*note_id, QStringLiteral("all"));
}
