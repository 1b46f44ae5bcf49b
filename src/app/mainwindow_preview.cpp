// MainWindow: the rendered Markdown preview and its note links.

#include "app/linkrewrite.h"
#include "app/log.h"
#include "app/mainwindow.h"
#include "app/previewrenderer.h"

#include "common/errors.h"
#include "editing/editor.h"

#include <QTextBrowser>

void MainWindow::toggle_preview()
{
    const bool show = _preview->isHidden();
    if (show)
        _preview_renderer()->render(_body_edit->toPlainText());
    _preview->setVisible(show);
    _body_edit->setVisible(!show);
    if (!show)
        _body_edit->setFocus();
}

void MainWindow::_update_preview(const QString &markdown)
{
    // A hidden preview is rendered when it is shown, never before.
    if (_preview->isHidden())
        return;
    _preview_renderer()->render(markdown);
}

void MainWindow::_preview_text_changed()
{
    if (_preview->isHidden())
        return;
    _preview_renderer()->render_coalesced();
}

PreviewRenderer *MainWindow::_preview_renderer()
{
    if (!_renderer) {
        _renderer = new PreviewRenderer(
            _preview, [this] { return _body_edit->toPlainText(); },
            [this](const QString &title) -> std::optional<qint64> {
                // A link that cannot be looked up shows as written.
                try {
                    if (const std::optional<Note> note = _repository->find_by_title(title))
                        return note->id();
                } catch (...) {
                    qCWarning(lc_app).noquote()
                        << "Note link lookup failed:" << failure_text(std::current_exception());
                }
                return std::nullopt;
            },
            [this] { return preview_style(_preferences.theme_name, _preview->font()); }, this);
    }
    return _renderer;
}

void MainWindow::open_preview_link(const QUrl &url)
{
    const std::optional<qint64> note_id = note_id_from_url(url);
    if (!note_id)
        return;
    try {
        _repository->get(*note_id);
    } catch (const NotFoundError &) {
        return;
    }
    // The id, not the title: another note may share the title.
    if (!save_current(false))
        return;
    _show_note_in_view(*note_id, QStringLiteral("all"));
}
