#include "app/notesession.h"

#include "app/log.h"
#include "app/savefailure.h"
#include "common/errors.h"
#include "common/text.h"
#include "presentation/failure.h"
#include "presentation/i18n.h"

#include <QRegularExpression>
#include <QStringList>
#include <QThread>
#include <QTimer>

#include <chrono>

namespace {

// `stored`, sharing the slices `shown` when they hold just that text: the
// editor keeps a long note's text in slices already, and the session need
// not keep it a second time to know what was stored.
TextSlices shared_body(const TextSlices &shown, const QString &stored)
{
    return shown == QStringView(stored) ? shown : TextSlices(stored);
}

} // namespace

// Lives on the background thread. Its connection is opened at the first
// write and kept for the next ones until the store in use is replaced (the
// same path may then name another file); like the window's, it refuses
// writes once the file was replaced under it.
class NoteSession::Worker : public QObject {
public:
    struct Job {
        QString path;
        qint64 note_id = 0;
        QString title;
        QString tags;
        // Joined here, off the GUI thread.
        TextSlices body;
        NoteText base;
        QString copy_title;
    };

    Written write(const Job &job) noexcept
    {
        Written written;
        try {
            written = _write_text(store(job.path), job.note_id, job.title, job.tags, job.body,
                                  job.base, job.copy_title);
        } catch (...) {
            written = Written{};
            written.error = failure_text(std::current_exception());
            written.reason = save_failure_reason(std::current_exception());
        }
        return written;
    }

    FlagWritten toggle(const QString &path, qint64 note_id, Flag flag) noexcept
    {
        FlagWritten written;
        try {
            written.change = toggle_flag(store(path), note_id, flag);
        } catch (...) {
            written.failure = std::current_exception();
        }
        return written;
    }

    FlagWritten restore(const QString &path, qint64 note_id, qint64 revision_id) noexcept
    {
        FlagWritten written;
        try {
            NoteRepository &opened = store(path);
            try {
                written.tags_before = opened.get_head(note_id).note.tags();
            } catch (const NotFoundError &) {
                // Its revisions went with it: the restore says which it missed.
            }
            // Its body is read again as the window loads it: not kept meanwhile.
            const qint64 restored = opened.restore_revision(revision_id).id();
            written.change = FlagChange{opened.get_head(restored).note, false};
        } catch (...) {
            written = FlagWritten{};
            written.failure = std::current_exception();
        }
        return written;
    }

    void drop_store() noexcept { _store.reset(); }

private:
    NoteRepository &store(const QString &path)
    {
        if (!_store || _store->path() != path)
            _store = std::make_unique<NoteRepository>(path, NoteRepository::Access::Opened);
        return *_store;
    }

    std::unique_ptr<NoteRepository> _store;
};

NoteSession::NoteSession(StoreAccess store, FieldReader fields, QObject *parent)
    : QObject(parent), _store(std::move(store)), _fields(std::move(fields)),
      _clock([] { return QDateTime::currentDateTime(); })
{
    _save_timer = new QTimer(this);
    _save_timer->setSingleShot(true);
    _save_timer->setInterval(SAVE_DELAY_MS);
    connect(_save_timer, &QTimer::timeout, this, [this] { _autosave(); });
    _max_wait_timer = new QTimer(this);
    _max_wait_timer->setSingleShot(true);
    _max_wait_timer->setInterval(SAVE_MAX_WAIT_MS);
    connect(_max_wait_timer, &QTimer::timeout, this, [this] { _autosave(); });

    _thread = new QThread(this);
    _thread->setObjectName(QStringLiteral("note saver"));
    _worker = new Worker;
    _worker->moveToThread(_thread);
    // Deleted on its thread as it ends, closing the connection there.
    connect(_thread, &QThread::finished, _worker, &QObject::deleteLater);
    _thread->start();
}

NoteSession::~NoteSession()
{
    stop_background();
}

Note NoteSession::load(qint64 note_id, const std::function<void(const Note &)> &fill)
{
    // No write for the note left may land once another is open, and the
    // note read must be the one stored last.
    _settle();
    _drop_kept();
    const Note note = _store().get(note_id);
    begin_load();
    try {
        fill(note);
    } catch (...) {
        _loading = false;
        throw;
    }
    end_load(note);
    return note;
}

NoteRepository::NoteHead NoteSession::read_head(qint64 note_id)
{
    _settle();
    return _store().get_head(note_id);
}

void NoteSession::begin_load()
{
    _settle();
    _drop_kept();
    _note_id.reset();
    _loading = true;
}

void NoteSession::end_load(const Note &note)
{
    _loading = false;
    _note_id = note.id();
    ++_openings;
    TextSlices shown;
    try {
        shown = _fields().body;
    } catch (...) {
        // Out of memory reading the fields: the note's own text is kept.
    }
    _base = NoteText{note.title(), note.tags(), shared_body(shown, note.body())};
    _base_body_known = true;
    _stored_edits = _edits;
    _title_edited = false;
}

void NoteSession::close()
{
    _settle();
    _drop_kept();
    _note_id.reset();
    // A load in steps ends unfinished: the fields belong to no note.
    _loading = false;
}

bool NoteSession::mark_edited()
{
    // A library that takes no writes has no edits to save: nothing may
    // claim to save them, nor ask on leaving whether to drop them.
    if (_loading || !_note_id || _store().read_only())
        return false;
    ++_edits;
    _save_timer->start();
    // Steady typing never leaves the delay above to end.
    if (!_max_wait_timer->isActive())
        _max_wait_timer->start();
    return true;
}

void NoteSession::mark_title_edited()
{
    if (!_loading && _note_id && !_store().read_only())
        _title_edited = true;
}

namespace {

// One or more conflict marks ending a title, in the forms of every interface
// language: " (conflict 2026-12-14 21:05)", " (conflicto 2026-12-14 21:05)".
const QRegularExpression &conflict_marks()
{
    static const QRegularExpression marks = [] {
        QStringList forms;
        for (const i18n::UiString &row : i18n::STRINGS) {
            if (qstrcmp(row.key, "note.conflict_title") != 0)
                continue;
            for (const char *text : {row.english, row.spanish}) {
                const QString form = QString::fromUtf8(text);
                const qsizetype after_title = form.indexOf(u"{title}") + 7;
                const qsizetype time = form.indexOf(u"{time}");
                forms << QRegularExpression::escape(form.mid(after_title, time - after_title)) +
                             QStringLiteral("[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}") +
                             QRegularExpression::escape(form.mid(time + 6));
            }
        }
        return QRegularExpression(QStringLiteral("(?:%1)+$").arg(forms.join(u'|')));
    }();
    return marks;
}

} // namespace

QString NoteSession::conflict_title(const QString &title, const QDateTime &local_time)
{
    QString original = title;
    if (const QRegularExpressionMatch marked = conflict_marks().match(title);
        marked.hasMatch() && !text::trim(title.left(marked.capturedStart())).isEmpty())
        original = title.left(marked.capturedStart());
    return i18n::tr(
        QStringLiteral("note.conflict_title"),
        {{QStringLiteral("title"), original},
         {QStringLiteral("time"), local_time.toString(QStringLiteral("yyyy-MM-dd HH:mm"))}});
}

NoteSession::Outcome NoteSession::save(bool refresh)
{
    // A save that stays on the note does not wait for a long note's write
    // or flag under way: edits made since go after it, as their autosave would.
    if (refresh && (_in_flight || !_flags.empty()) && !_loading && _note_id) {
        _save_timer->stop();
        _max_wait_timer->stop();
        if (edited())
            _save_when_written = true;
        return Outcome::Writing;
    }
    const std::optional<Written> landed = _settle();
    if (_kept) {
        if (!_loading && _note_id && edited())
            return _save_now(refresh);
        _tell_kept(refresh);
        return Outcome::Conflict;
    }
    // A note nobody edited here is not written back: were it changed
    // elsewhere meanwhile, writing the fields would undo that.
    if (_loading || !_note_id || !edited()) {
        if (!landed || landed->kind != Written::Kind::Stored)
            return Outcome::Unchanged;
        emit saved(*landed->note, refresh);
        return Outcome::Saved;
    }
    return _save_now(refresh);
}

NoteSession::Outcome NoteSession::_save_now(bool refresh)
{
    if (!refresh)
        return _write(nullptr, refresh);
    try {
        const Fields fields = _fields();
        if (!_start_background_if_long(fields))
            return _write(&fields, refresh);
    } catch (...) {
        // Out of memory reading or handing over the fields: the edits stay pending.
        _last_error = failure_text(std::current_exception());
        _last_reason = save_failure_reason(std::current_exception());
        emit save_failed(_last_error);
        return Outcome::Failed;
    }
    _save_timer->stop();
    _max_wait_timer->stop();
    _save_when_written = false;
    return Outcome::Writing;
}

void NoteSession::finish_background_save()
{
    // The end of one may start the next: keys typed while a conflict's
    // copy was written go to it as well.
    while (_in_flight)
        _background_done(_in_flight->job);
    _settle_flags();
}

void NoteSession::stop_background()
{
    _settle();
    if (!_thread)
        return;
    _thread->quit();
    _thread->wait();
    _thread = nullptr;
    _worker = nullptr;
}

void NoteSession::release_store()
{
    finish_background_save();
    if (!_worker)
        return;
    // Queued behind every write handed over, run on the thread that owns it.
    auto dropped = std::make_shared<std::promise<void>>();
    std::future<void> done = dropped->get_future();
    QMetaObject::invokeMethod(
        _worker,
        [worker = _worker, dropped] {
            worker->drop_store();
            dropped->set_value();
        },
        Qt::QueuedConnection);
    done.wait();
}

void NoteSession::_autosave()
{
    if (_loading || !_note_id || !edited())
        return;
    // The write under way holds the store's lock: a write here would wait.
    if (_in_flight || !_flags.empty()) {
        _save_when_written = true;
        return;
    }
    _save_timer->stop();
    _max_wait_timer->stop();
    _save_now(true);
}

bool NoteSession::save_in_background()
{
    if (_in_flight)
        return true;
    if (_loading || !_note_id || !edited())
        return false;
    if (!_start_background_if_long(_fields()))
        return false;
    _save_timer->stop();
    _max_wait_timer->stop();
    return true;
}

bool NoteSession::_start_background_if_long(const Fields &fields)
{
    if (!_written_in_background(fields))
        return false;
    _start_background(fields);
    return true;
}

bool NoteSession::_written_in_background(const Fields &fields)
{
    return _written_in_background(fields.title.size() + fields.tags.size() + fields.body.size());
}

bool NoteSession::_written_in_background(qsizetype length)
{
    // A library that takes no writes, or no longer is the file opened,
    // fails here as it always has; a connection opened now would reach
    // whatever file the path names.
    NoteRepository &store = _store();
    return _worker && length >= _background_from && !store.read_only() && !store.replaced();
}

// The functors go into Qt's queued calls as they are, not behind a
// std::function, so the thread checker sees them handed over by Qt's queue.
template <typename Work, typename Done> void NoteSession::_post(Work work, Done done)
{
    QMetaObject::invokeMethod(
        _worker,
        [this, work = std::move(work), done = std::move(done)] {
            work();
            try {
                QMetaObject::invokeMethod(
                    this,
                    [done] {
                        try {
                            done();
                        } catch (...) {
                            // Out of memory reporting it; the next save reports anew.
                            qCWarning(lc_app).noquote() << "A background write's end was lost:"
                                                        << failure_text(std::current_exception());
                        }
                    },
                    Qt::QueuedConnection);
            } catch (...) {
                // Out of memory: the result waits for the next wait to take it in.
                qCWarning(lc_app).noquote() << "A background write could not report its end:"
                                            << failure_text(std::current_exception());
            }
        },
        Qt::QueuedConnection);
}

void NoteSession::_start_background(const Fields &fields)
{
    Target target = _target(fields);
    Worker::Job job{_store().path(),
                    target.note_id,
                    target.title,
                    fields.tags,
                    fields.body,
                    std::move(target.expected),
                    std::move(target.copy_title)};
    auto promise = std::make_shared<std::promise<Written>>();
    InFlight flight{++_jobs, _edits, _kept.has_value(), target.time, promise->get_future()};
    const quint64 id = flight.job;
    _post([worker = _worker, job = std::move(job),
           promise] { promise->set_value(worker->write(job)); },
          [this, id] { _background_done(id); });
    _in_flight = std::move(flight);
}

template <typename Work> void NoteSession::_hand_over_flag(std::optional<Flag> flag, Work work)
{
    auto promise = std::make_shared<std::promise<FlagWritten>>();
    FlagFlight flight{++_jobs, flag, _openings, promise->get_future(), std::nullopt};
    const quint64 id = flight.job;
    _post([work = std::move(work), promise] { promise->set_value(work()); },
          [this, id] { _flag_done(id); });
    _flags.push_back(std::move(flight));
}

bool NoteSession::toggle_flag_in_background(Flag flag)
{
    if (!_note_id || _loading || !_worker)
        return false;
    if (_flags.empty() && !_written_in_background(_fields()))
        return false;
    _hand_over_flag(flag, [worker = _worker, path = _store().path(), note_id = *_note_id, flag] {
        return worker->toggle(path, note_id, flag);
    });
    return true;
}

bool NoteSession::restore_in_background(qint64 revision_id, qsizetype revision_length)
{
    if (!_note_id || _loading || !_worker)
        return false;
    // The restore rewrites the note's whole row and keeps what it held as a
    // revision: long either way, it goes where the long note's saves go.
    if (!_in_flight && _flags.empty() && !_written_in_background(revision_length) &&
        !_written_in_background(_fields()))
        return false;
    _hand_over_flag(std::nullopt,
                    [worker = _worker, path = _store().path(), note_id = *_note_id, revision_id] {
                        return worker->restore(path, note_id, revision_id);
                    });
    return true;
}

NoteSession::FlagChange NoteSession::toggle_flag(NoteRepository &store, qint64 note_id, Flag flag)
{
    const Note before = store.get_head(note_id).note;
    if (flag == Flag::Pinned)
        return {store.set_pinned_head(note_id, !before.pinned()).note, bool(before.pinned())};
    return {store.set_archived_head(note_id, !before.archived()).note, bool(before.archived())};
}

void NoteSession::_settle_flags()
{
    const bool waits = std::any_of(_flags.begin(), _flags.end(), [](const FlagFlight &flight) {
        return !flight.landed &&
               flight.written.wait_for(std::chrono::seconds(0)) != std::future_status::ready;
    });
    if (waits)
        emit wait_started();
    for (FlagFlight &flight : _flags) {
        if (flight.landed)
            continue;
        try {
            flight.landed = flight.written.get();
        } catch (...) {
            flight.landed = FlagWritten{std::nullopt, {}, std::current_exception()};
        }
    }
    if (waits)
        emit wait_ended();
}

std::optional<NoteSession::Written> NoteSession::_settle()
{
    std::optional<Written> written = _settle_save();
    _settle_flags();
    return written;
}

std::optional<NoteSession::Written> NoteSession::_settle_save()
{
    if (!_in_flight)
        return std::nullopt;
    InFlight flight = std::move(*std::exchange(_in_flight, std::nullopt));
    // Only a write still running makes the caller wait: the window shows it.
    const bool waits =
        flight.written.wait_for(std::chrono::seconds(0)) != std::future_status::ready;
    if (waits)
        emit wait_started();
    Written written;
    try {
        written = flight.written.get();
    } catch (...) {
        // A write that never reported: nothing is known to be stored.
        written.error = failure_text(std::current_exception());
        written.reason = save_failure_reason(std::current_exception());
    }
    if (waits)
        emit wait_ended();
    _take_in(written, flight.edits, flight.to_copy, flight.time);
    emit background_settled();
    return written;
}

void NoteSession::_take_in(const Written &written, quint64 edits, bool to_copy,
                           const QDateTime &time)
{
    switch (written.kind) {
    case Written::Kind::Stored:
        if (to_copy && _kept) {
            _kept->copy = *written.note;
            _kept->copy_text = NoteText{written.note->title(), written.note->tags(), written.body};
        } else {
            _base = NoteText{written.note->title(), written.note->tags(), written.body};
            _base_body_known = true;
        }
        _stored_edits = edits;
        // A title typed during the write is still to be written.
        if (!edited())
            _title_edited = false;
        break;
    case Written::Kind::Conflict:
    case Written::Kind::Deleted: {
        NoteText text{written.copy->title(), written.copy->tags(), written.body};
        // A copy changed elsewhere in turn: the newest copy holds the text.
        if (_kept) {
            _kept->copy = *written.copy;
            _kept->copy_text = std::move(text);
        } else {
            _kept = KeptCopy{_note_id.value_or(0),
                             written.kind == Written::Kind::Conflict ? written.note : std::nullopt,
                             *written.copy, std::move(text), time};
        }
        _stored_edits = edits;
        break;
    }
    case Written::Kind::Failed:
        _last_error = written.error;
        _last_reason = written.reason;
        break;
    }
}

void NoteSession::_tell_kept(bool refresh)
{
    const KeptCopy kept = std::move(*std::exchange(_kept, std::nullopt));
    _title_edited = false;
    if (!kept.theirs) {
        _note_id.reset();
        emit deleted_elsewhere(kept.note_id, kept.copy, refresh);
        return;
    }
    // Its body is read as the fields are reloaded with it, or at the next
    // write should they not be (_expected_text).
    _base = NoteText{kept.theirs->title(), kept.theirs->tags(), TextSlices()};
    _base_body_known = false;
    emit conflict_kept(*kept.theirs, kept.copy, refresh);
}

void NoteSession::_drop_kept()
{
    if (!_kept)
        return;
    qCWarning(lc_app).noquote() << "Another note was opened as a conflict's copy was written:"
                                << _kept->copy.title() << "holds the text";
    _kept.reset();
}

void NoteSession::_background_done(quint64 job)
{
    if (!_in_flight || _in_flight->job != job)
        return;
    // Flags handed over after it may still be under way: no wait for them.
    const std::optional<Written> written = _settle_save();
    if (written->kind == Written::Kind::Failed) {
        emit save_failed(written->error);
    } else if (_kept) {
        _save_when_written = false;
        // Keys typed while the copy was written go to it before the fields
        // are given the other version.
        if (!_loading && _note_id && edited())
            _save_now(true);
        else
            _tell_kept(true);
        return;
    } else {
        emit saved(*written->note, true);
    }
    _resume_deferred_save();
}

void NoteSession::_resume_deferred_save()
{
    // Edits whose delay ended during the write wait for it once more; a
    // failure is not retried without such edits, as a failed save here is not.
    if (_in_flight || !_flags.empty())
        return;
    if (std::exchange(_save_when_written, false) && edited()) {
        if (!_save_timer->isActive())
            _save_timer->start();
        // Typing on holds them no longer than a first unsaved edit.
        if (!_max_wait_timer->isActive())
            _max_wait_timer->start();
    }
}

void NoteSession::_flag_done(quint64 job)
{
    // Each flag's own report comes in turn; one that a wait took in early
    // is reported no sooner than this.
    while (!_flags.empty() && _flags.front().job <= job) {
        FlagFlight flight = std::move(_flags.front());
        _flags.pop_front();
        FlagWritten written;
        if (flight.landed) {
            written = std::move(*flight.landed);
        } else {
            try {
                written = flight.written.get();
            } catch (...) {
                written.failure = std::current_exception();
            }
        }
        const bool same_opening =
            written.change && _note_id == written.change->note.id() && _openings == flight.opening;
        if (!written.change)
            emit flag_failed(written.failure);
        // The restored text is shown whatever flag follows: it is the note's now.
        else if (!flight.flag)
            emit restore_written(written.change->note, written.tags_before, same_opening);
        // A later flag handed over has the last word on what the window does.
        else
            emit flag_written(*written.change, *flight.flag, _flags.empty() && same_opening);
    }
    _resume_deferred_save();
}

const NoteText &NoteSession::_expected_text()
{
    if (!_base_body_known) {
        _base.body = _store().get(*_note_id).body();
        _base_body_known = true;
    }
    return _base;
}

NoteSession::Target NoteSession::_target(const Fields &fields)
{
    Target target;
    if (_kept) {
        target.note_id = _kept->copy.id();
        target.time = _kept->time;
        target.expected = _kept->copy_text;
    } else {
        target.note_id = *_note_id;
        target.time = _clock();
        target.expected = _expected_text();
    }
    const QString title = _title_edited ? fields.title : _base.title;
    const QString name = text::trim(title).isEmpty() ? _base.title : text::trim(title);
    target.copy_title = conflict_title(name, target.time);
    // The copy keeps its name; a title typed since names it anew, marked alike.
    target.title = !_kept ? title : _title_edited ? target.copy_title : _kept->copy_text.title;
    return target;
}

NoteSession::Written NoteSession::_write_text(NoteRepository &store, qint64 note_id,
                                              const QString &title, const QString &tags,
                                              const TextSlices &body, const NoteText &expected,
                                              const QString &copy_title)
{
    Written written;
    const QString joined = body.joined();
    try {
        written.note = store.update(note_id, title, tags, joined, expected);
        written.body = shared_body(body, written.note->body());
        written.kind = Written::Kind::Stored;
        return written;
    } catch (const ConflictError &) {
        written.kind = Written::Kind::Conflict;
    } catch (const NotFoundError &) {
        written.kind = Written::Kind::Deleted;
    }
    // Both texts are kept: the other writer's stays the note, ours becomes
    // a note of its own.
    written.copy = store.create_with(copy_title, tags, joined);
    written.body = shared_body(body, written.copy->body());
    if (written.kind == Written::Kind::Conflict) {
        try {
            written.note = store.get_head(note_id).note;
        } catch (const NotFoundError &) {
            written.kind = Written::Kind::Deleted;
        }
    }
    return written;
}

NoteSession::Outcome NoteSession::_write(const Fields *given, bool refresh)
{
    _save_timer->stop();
    _max_wait_timer->stop();
    _save_when_written = false;
    const quint64 edits = _edits;
    const bool to_copy = _kept.has_value();
    Written written;
    QDateTime time;
    try {
        NoteRepository &store = _store();
        const Fields fields = given ? *given : _fields();
        Target target = _target(fields);
        time = target.time;
        written = _write_text(store, target.note_id, target.title, fields.tags, fields.body,
                              target.expected, target.copy_title);
    } catch (...) {
        written = Written{};
        written.error = failure_text(std::current_exception());
        written.reason = save_failure_reason(std::current_exception());
    }
    _take_in(written, edits, to_copy, time);
    if (written.kind == Written::Kind::Failed) {
        emit save_failed(written.error);
        return Outcome::Failed;
    }
    if (_kept) {
        _tell_kept(refresh);
        return Outcome::Conflict;
    }
    emit saved(*written.note, refresh);
    return Outcome::Saved;
}
