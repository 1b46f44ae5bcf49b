// MainWindow: following note links and backlinks to the note they name.

#include "app/mainwindow.h"

#include "app/backlinkspanel.h"
#include "common/errors.h"

void MainWindow::open_note_link(const QString &title)
{
    // The id only: the note is read as any note is opened, a long one beside
    // the GUI thread.
    const std::optional<qint64> target = _repository->find_id_by_title(title);
    if (!target) {
        update_note_metrics(QStringLiteral("status.link_not_found"),
                            {{QStringLiteral("title"), title}});
        return;
    }
    if (!save_current(false))
        return;
    _show_note_in_view(*target, QStringLiteral("all"));
}

void MainWindow::open_backlink(qint64 note_id)
{
    if (!save_current(false))
        return;
    std::optional<Note> head;
    try {
        // Its flags only: the body is read as the note opens.
        head = _repository->get_head(note_id).note;
    } catch (const NotFoundError &) {
        // Removed since the rows were built: show the panel as it is now.
        refresh_backlinks();
        return;
    }
    _show_note_in_view(head->id(),
                       head->archived() ? QStringLiteral("archived") : QStringLiteral("all"));
}

void MainWindow::toggle_backlinks()
{
    _backlinks->toggle();
}

void MainWindow::refresh_backlinks()
{
    _backlinks->refresh();
}
