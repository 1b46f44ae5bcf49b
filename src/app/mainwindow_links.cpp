// MainWindow: following note links, showing a note in a view, and the
// backlinks panel with its excerpts.

#include "app/backlinkexcerpt.h"
#include "app/mainwindow.h"

#include "common/errors.h"

#include <QFrame>
#include <QLabel>
#include <QLayoutItem>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

void MainWindow::open_note_link(const QString &title)
{
    const std::optional<Note> target = _repository->find_by_title(title);
    if (!target) {
        update_note_metrics(QStringLiteral("status.link_not_found"),
                            {{QStringLiteral("title"), title}});
        return;
    }
    if (!save_current(false))
        return;
    _show_note_in_view(target->id(), QStringLiteral("all"));
}

void MainWindow::open_backlink(qint64 note_id)
{
    if (!save_current(false))
        return;
    std::optional<Note> note;
    try {
        note = _repository->get(note_id);
    } catch (const NotFoundError &) {
        // Removed since the rows were built: show the panel as it is now.
        refresh_backlinks();
        return;
    }
    _show_note_in_view(note->id(),
                       note->archived() ? QStringLiteral("archived") : QStringLiteral("all"));
}

QString MainWindow::_backlink_excerpt(const QString &body, const QString &target_title, int limit)
{
    return backlink_excerpt(body, target_title, limit);
}

void MainWindow::toggle_backlinks()
{
    _backlinks_expanded = !_backlinks_expanded;
    _backlinks_panel->setVisible(_backlinks_expanded && _backlinks_count > 0);
    _update_backlinks_toggle_accessibility();
    _update_backlinks_toggle_text();
}

void MainWindow::_update_backlinks_toggle_text()
{
    const QString marker =
        _backlinks_expanded ? QStringLiteral(u"\u25be") : QStringLiteral(u"\u25b8");
    _backlinks_toggle->setText(marker + QStringLiteral("  ") +
                               i18n::tr(QStringLiteral("backlinks.heading"),
                                        {{QStringLiteral("count"), _backlinks_count}}));
}

void MainWindow::_update_backlinks_toggle_accessibility()
{
    const QString text = i18n::tr(_backlinks_expanded ? QStringLiteral("backlinks.hide")
                                                      : QStringLiteral("backlinks.show"));
    _backlinks_toggle->setToolTip(text);
    _backlinks_toggle->setAccessibleName(text);
}

void MainWindow::refresh_backlinks()
{
    _refresh_backlinks(nullptr);
}

void MainWindow::_refresh_backlinks(const Note *stored)
{
    // Deferred deletion: this also runs inside the click of a title button
    // that is being removed.
    while (QLayoutItem *item = _backlinks_content_layout->takeAt(0)) {
        if (QWidget *widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    _backlinks_shown = BacklinksShown();
    if (!current_note_id()) {
        _backlinks_panel->hide();
        _backlinks_toggle->hide();
        _backlinks_count = 0;
        return;
    }
    const Note note = stored && stored->id() == *current_note_id()
                          ? *stored
                          : _repository->get(*current_note_id());
    const QList<Note> linking = _repository->backlinks(note.id(), _preferences.search_archived);
    _backlinks_shown = {note.id(), note.title(), _preferences.search_archived, !linking.isEmpty(),
                        note.updated_at()};
    _backlinks_count = int(linking.size());
    _backlinks_toggle->setVisible(_backlinks_count > 0);
    _backlinks_panel->setVisible(_backlinks_count > 0 && _backlinks_expanded);
    if (linking.isEmpty())
        return;
    _update_backlinks_toggle_text();
    _update_backlinks_toggle_accessibility();
    for (const Note &source : linking) {
        // "&" would otherwise mark a mnemonic and vanish from the title.
        auto *title = new QPushButton(
            QString(source.title()).replace(QLatin1Char('&'), QStringLiteral("&&")));
        title->setProperty("backlinkTitle", true);
        title->setCursor(Qt::PointingHandCursor);
        const qint64 source_id = source.id();
        connect(title, &QPushButton::clicked, this,
                [this, source_id] { _guarded([this, source_id] { open_backlink(source_id); }); });
        auto *excerpt = new QLabel(_backlink_excerpt(source.body(), note.title()));
        excerpt->setTextFormat(Qt::PlainText);
        excerpt->setProperty("backlinkExcerpt", true);
        excerpt->setWordWrap(true);
        _backlinks_content_layout->addWidget(title);
        _backlinks_content_layout->addWidget(excerpt);
    }
}
