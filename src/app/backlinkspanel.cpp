#include "app/backlinkspanel.h"

#include "app/backlinkexcerpt.h"
#include "app/backlinkrows.h"
#include "app/backlinksearch.h"
#include "app/fittingscrollarea.h"
#include "common/errors.h"
#include "presentation/failure.h"
#include "presentation/i18n.h"
#include "presentation/plaintext.h"

#include <QFrame>
#include <QLabel>
#include <QLayoutItem>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

BacklinksPanel::BacklinksPanel(StoreAccess store, OpenNote open_note,
                               IncludeArchived include_archived, QObject *parent)
    : QObject(parent), _store(std::move(store)), _open_note(std::move(open_note)),
      _include_archived(std::move(include_archived))
{
    _panel = new QFrame;
    _panel->setObjectName(QStringLiteral("backlinksPanel"));
    auto *backlinks_layout = new QVBoxLayout(_panel);
    backlinks_layout->setContentsMargins(0, 0, 0, 0);
    backlinks_layout->setSpacing(1);
    _toggle = new QPushButton;
    _toggle->setObjectName(QStringLiteral("backlinksToggle"));
    _toggle->hide();
    _toggle->setCursor(Qt::PointingHandCursor);
    connect(_toggle, &QPushButton::clicked, this,
            [this] { guarded(_toggle, [this] { toggle(); }); });
    _content = new QWidget;
    _content_layout = new QVBoxLayout(_content);
    _content_layout->setContentsMargins(0, 0, 0, 0);
    _content_layout->setSpacing(0);
    _scroll = new FittingScrollArea;
    _scroll->setObjectName(QStringLiteral("backlinksScroll"));
    _scroll->setWidgetResizable(true);
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setMaximumHeight(180);
    _scroll->setWidget(_content);
    backlinks_layout->addWidget(_scroll);
    _panel->hide();
    _rows = new BacklinkRows(
        _scroll, _content_layout, [this](qint64 source_id) { _add_row(source_id); }, this);
}

void BacklinksPanel::toggle()
{
    _expanded = !_expanded;
    _panel->setVisible(_expanded && _count > 0);
    _update_toggle_accessibility();
    _update_toggle_text();
}

void BacklinksPanel::_update_toggle_text()
{
    const QString marker = _expanded ? QStringLiteral(u"\u25be") : QStringLiteral(u"\u25b8");
    _toggle->setText(
        marker + QStringLiteral("  ") +
        i18n::tr(QStringLiteral("backlinks.heading"), {{QStringLiteral("count"), _count}}));
}

void BacklinksPanel::_update_toggle_accessibility()
{
    const QString text =
        i18n::tr(_expanded ? QStringLiteral("backlinks.hide") : QStringLiteral("backlinks.show"));
    _toggle->setToolTip(text);
    _toggle->setAccessibleName(text);
}

void BacklinksPanel::refresh()
{
    _refresh(nullptr);
}

void BacklinksPanel::refresh_for(const Note &open)
{
    _refresh(&open);
}

void BacklinksPanel::_refresh(const Note *stored)
{
    // Deferred deletion: this also runs inside the click of a title button
    // that is being removed.
    while (QLayoutItem *item = _content_layout->takeAt(0)) {
        if (QWidget *widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    _rows->show({});
    _shown = Shown();
    // An answer still on its way is for what the panel showed before.
    if (_search)
        _search->cancel();
    const std::optional<qint64> open = _open_note();
    if (!open) {
        _panel->hide();
        _toggle->hide();
        _count = 0;
        return;
    }
    const bool include_archived = _include_archived();
    const Note note = stored && stored->id() == *open ? *stored : _store().get_head(*open).note;
    if (!_off_thread || !_off_thread()) {
        // A long body among those to search sends the lookup beside the window.
        if (const std::optional<QList<qint64>> linking =
                _store().backlink_ids_within(note.id(), include_archived, READ_BESIDE_FROM)) {
            _show(note, include_archived, *linking);
            return;
        }
    }
    // Nothing of the previous note stays shown while the answer is on its way.
    _count = 0;
    _toggle->hide();
    _panel->hide();
    _shown = {note.id(), note.title(), include_archived, false, note.updated_at(), false};
    _searcher()->find(_store().path(), note.id(), include_archived, _store().write_mark(),
                      [this, note, include_archived](const std::optional<QList<qint64>> &ids) {
                          guarded(_panel, [&] {
                              // Answered for a note that is no longer the one open,
                              // or failed (already logged): nothing to show.
                              if (ids && _open_note() == note.id() &&
                                  _include_archived() == include_archived)
                                  _show(note, include_archived, *ids);
                          });
                      });
}

void BacklinksPanel::look_up_ahead(qint64 note_id)
{
    if (_off_thread && _off_thread())
        _searcher()->find_ahead(_store().path(), note_id, _include_archived(),
                                _store().write_mark());
}

BacklinkSearch *BacklinksPanel::_searcher()
{
    if (!_search)
        _search = new BacklinkSearch(this);
    return _search;
}

void BacklinksPanel::_show(const Note &note, bool include_archived, const QList<qint64> &linking)
{
    _shown = {note.id(),          note.title(),      include_archived,
              !linking.isEmpty(), note.updated_at(), true};
    _count = int(linking.size());
    _toggle->setVisible(_count > 0);
    _panel->setVisible(_count > 0 && _expanded);
    if (linking.isEmpty())
        return;
    _update_toggle_text();
    _update_toggle_accessibility();
    _rows->show(linking);
}

void BacklinksPanel::release_store()
{
    if (_search)
        _search->release_connection();
}

bool BacklinksPanel::looking_up() const
{
    return _search && _search->busy();
}

void BacklinksPanel::_add_row(qint64 source_id)
{
    NoteRepository &store = _store();
    std::optional<NoteRepository::NoteHead> head;
    // No value for a long body: read beside the window.
    std::optional<QString> excerpt_text;
    try {
        head = store.get_head(source_id);
        if (head->body_bytes < READ_BESIDE_FROM)
            excerpt_text = backlink_excerpt(store.get(source_id).body(), _shown.title);
    } catch (const NotFoundError &) {
        // Deleted since the panel was built: it is left out until the next refresh.
        return;
    }
    const Note &source = head->note;
    auto *title = new QPushButton(literal_label(source.title()));
    title->setProperty("backlinkTitle", true);
    title->setCursor(Qt::PointingHandCursor);
    connect(title, &QPushButton::clicked, this,
            [this, source_id] { emit backlink_clicked(source_id); });
    auto *excerpt = new QLabel(excerpt_text.value_or(QString()));
    if (!excerpt_text) {
        // Filled in once read beside the window; a refresh first drops the answer.
        _searcher()->excerpt(
            store.path(), source_id, _shown.title,
            [excerpt = QPointer<QLabel>(excerpt)](const std::optional<QString> &text) {
                if (text && excerpt)
                    excerpt->setText(*text);
            });
    }
    excerpt->setTextFormat(Qt::PlainText);
    excerpt->setProperty("backlinkExcerpt", true);
    excerpt->setWordWrap(true);
    _content_layout->addWidget(title);
    _content_layout->addWidget(excerpt);
}

void BacklinksPanel::note_saved(const Note &saved)
{
    // While a note is open only its own writes change the store, and they
    // change its backlinks only through its title and update time: with the
    // same title, a note its title already led to still is the one it leads
    // to (it is now the most recently updated), and an unchanged update time
    // means nothing was written.
    const bool same_note = _shown.note_id == saved.id() && _shown.title == saved.title() &&
                           _shown.include_archived == _include_archived();
    if (same_note && (_shown.any || _shown.updated_at == saved.updated_at()))
        return;
    // A note found without backlinks gains some from its own write only by
    // becoming the note its title opens, which takes another note of that
    // title. The search grows with the library; this look-up does not.
    if (same_note && _shown.answered && !_store().title_shared(saved.id(), saved.title()))
        return;
    _refresh(&saved);
}
