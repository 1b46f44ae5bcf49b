// MainWindow: switching between the body editor and the preview, and
// following the preview's note links.

#include "app/mainwindow.h"

#include "app/previewpane.h"
#include "editing/editor.h"

#include <QTextBrowser>

QTextBrowser *MainWindow::preview() const
{
    return _preview->view();
}

PreviewRenderer *MainWindow::preview_renderer() const
{
    return _preview->renderer();
}

void MainWindow::toggle_preview()
{
    const bool show = !_preview->is_shown();
    // A hidden body keeps the focus it had (a text editor does not pass it on
    // as it hides), and would take every key typed into the preview: the
    // focus goes with the text shown. The body keeps its caret meanwhile.
    const bool typing_in_body = _body_edit->hasFocus();
    _preview->set_shown(show);
    if (show && typing_in_body)
        _preview->view()->setFocus();
    _body_edit->setVisible(!show);
    if (!show)
        _body_edit->setFocus();
}

void MainWindow::_focus_note_text()
{
    if (_preview->is_shown())
        _preview->view()->setFocus();
    else
        _body_edit->setFocus();
}

void MainWindow::open_preview_link(const QUrl &url)
{
    const std::optional<qint64> note_id = _preview->linked_note(url);
    if (!note_id)
        return;
    // The id, not the title: another note may share the title.
    if (!save_current(false))
        return;
    _show_note_in_view(*note_id, QStringLiteral("all"));
}
