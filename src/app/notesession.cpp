#include "app/notesession.h"

#include "common/errors.h"
#include "common/text.h"
#include "presentation/failure.h"
#include "presentation/i18n.h"

#include <QTimer>

NoteSession::NoteSession(StoreAccess store, FieldReader fields, QObject *parent)
    : QObject(parent), _store(std::move(store)), _fields(std::move(fields)),
      _clock([] { return QDateTime::currentDateTime(); })
{
    _save_timer = new QTimer(this);
    _save_timer->setSingleShot(true);
    _save_timer->setInterval(SAVE_DELAY_MS);
    connect(_save_timer, &QTimer::timeout, this, [this] { save(); });
}

Note NoteSession::load(qint64 note_id, const std::function<void(const Note &)> &fill)
{
    const Note note = _store().get(note_id);
    _note_id.reset();
    _loading = true;
    struct LoadingReset {
        bool &loading;
        ~LoadingReset() { loading = false; }
    } reset{_loading};
    fill(note);
    _note_id = note.id();
    _base = NoteText{note.title(), note.tags(), note.body()};
    _edited = false;
    _title_edited = false;
    return note;
}

bool NoteSession::mark_edited()
{
    if (_loading || !_note_id)
        return false;
    _edited = true;
    _save_timer->start();
    return true;
}

void NoteSession::mark_title_edited()
{
    if (!_loading && _note_id)
        _title_edited = true;
}

QString NoteSession::conflict_title(const QString &title, const QDateTime &local_time)
{
    return i18n::tr(
        QStringLiteral("note.conflict_title"),
        {{QStringLiteral("title"), title},
         {QStringLiteral("time"), local_time.toString(QStringLiteral("yyyy-MM-dd HH:mm"))}});
}

NoteSession::Outcome NoteSession::save(bool refresh)
{
    // A note nobody edited here is not written back: were it changed
    // elsewhere meanwhile, writing the fields would undo that.
    if (_loading || !_note_id || !_edited)
        return Outcome::Unchanged;
    _save_timer->stop();
    const qint64 note_id = *_note_id;
    std::optional<Note> written, copy;
    QString error;
    try {
        NoteRepository &store = _store();
        const Fields fields = _fields();
        const QString title = _title_edited ? fields.title : _base.title;
        const QString name = text::trim(title).isEmpty() ? _base.title : text::trim(title);
        try {
            written = store.update(note_id, title, fields.tags, fields.body, _base);
        } catch (const ConflictError &) {
            // Both texts are kept: the other writer's stays the note, ours
            // becomes a note of its own, so nothing typed lives only in the
            // editor once this returns.
            copy = store.create_with(conflict_title(name, _clock()), fields.tags, fields.body);
            written = store.get(note_id);
        } catch (const NotFoundError &) {
            // Deleted elsewhere: the text lives on as a note of its own.
            copy = store.create_with(conflict_title(name, _clock()), fields.tags, fields.body);
        }
    } catch (...) {
        error = failure_text(std::current_exception());
    }
    if (copy && !written) {
        _note_id.reset();
        _edited = false;
        emit deleted_elsewhere(note_id, *copy, refresh);
        return Outcome::Conflict;
    }
    if (!written) {
        _last_error = error;
        emit save_failed(error);
        return Outcome::Failed;
    }
    _base = NoteText{written->title(), written->tags(), written->body()};
    _edited = false;
    _title_edited = false;
    if (copy) {
        emit conflict_kept(*written, *copy, refresh);
        return Outcome::Conflict;
    }
    emit saved(*written, refresh);
    return Outcome::Saved;
}
