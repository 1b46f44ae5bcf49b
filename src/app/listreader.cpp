#include "app/listreader.h"

#include "app/queuedcall.h"
#include "store/database.h"

#include <QMetaObject>

#include <algorithm>
#include <atomic>
#include <mutex>

namespace {

// Rows read between two looks at whether the read is still wanted.
constexpr int ROWS_PER_LOOK = 4096;
// Rows made room for at once, at most: a library emptied of most of its
// notes would otherwise set aside room for every note it ever held.
constexpr qint64 RESERVED_AT_MOST = 4000000;

struct Cancelled {};

} // namespace

struct ListReader::Job {
    QString path;
    QString view;
    QString sort_by;
    NoteRepository::WriteMark mark;
    std::atomic<bool> cancelled = false;
    // Set on the GUI thread once the read's end has come there.
    bool ended = false;
    std::mutex lock;
    // Set once the read has ended, taken once.
    std::optional<Result> result;
};

ListReader::ListReader(QObject *parent) : QObject(parent)
{
    _pool.setMaxThreadCount(1);
}

ListReader::~ListReader()
{
    stop();
}

void ListReader::read(const QString &path, const QString &view, const QString &sort_by,
                      const NoteRepository::WriteMark &mark, Answer answer)
{
    cancel();
    const std::shared_ptr<Job> ahead = std::exchange(_ahead, nullptr);
    _answer = std::move(answer);
    if (ahead && ahead->path == path && ahead->view == view && ahead->sort_by == sort_by &&
        ahead->mark == mark) {
        _job = ahead;
        // An ended read is answered as a read ending now would be: later.
        if (ahead->ended)
            call_later(this, _pending, [this, ahead] { _ended(ahead); });
        return;
    }
    if (ahead)
        ahead->cancelled = true;
    _job = _start(path, view, sort_by, mark);
}

void ListReader::read_ahead(const QString &path, const QString &view, const QString &sort_by,
                            const NoteRepository::WriteMark &mark)
{
    if (_ahead)
        _ahead->cancelled = true;
    _ahead = _start(path, view, sort_by, mark);
}

std::shared_ptr<ListReader::Job> ListReader::_start(const QString &path, const QString &view,
                                                    const QString &sort_by,
                                                    const NoteRepository::WriteMark &mark)
{
    auto job = std::make_shared<Job>();
    job->path = path;
    job->view = view;
    job->sort_by = sort_by;
    job->mark = mark;
    ++_pending;
    _pool.start([this, job] {
        Result result;
        try {
            if (job->cancelled)
                throw Cancelled();
            NoteRepository store(job->path, NoteRepository::Access::ReadOnly,
                                 NoteRepository::Threads::OneAtATime);
            // Ids are never used twice: the highest bounds how many notes
            // there are. Growing by doubling instead copied and touched
            // twice the memory, a third of the read's time.
            if (job->view == QLatin1String("all"))
                result.places.reserve(
                    std::size_t(std::clamp<qint64>(store.highest_note_id(), 0, RESERVED_AT_MOST)));
            int rows = 0;
            store.for_each_list_place(QString(), job->view, job->sort_by, false, std::nullopt, -1,
                                      nullptr,
                                      [&](qint64 id, int pinned, std::string_view sort_key) {
                                          if (++rows % ROWS_PER_LOOK == 0 && job->cancelled)
                                              throw Cancelled();
                                          result.places.append(id, pinned, sort_key);
                                      });
        } catch (const Cancelled &) {
            result.places = ListPlaces();
        } catch (...) {
            result.places = ListPlaces();
            result.failure = std::current_exception();
        }
        {
            const std::lock_guard<std::mutex> held(job->lock);
            job->result = std::move(result);
        }
        // The destructor waits for this lambda, so `this` outlives the call;
        // the answer runs on the GUI thread.
        QMetaObject::invokeMethod(
            this,
            [this, job] {
                --_pending;
                job->ended = true;
                _ended(job);
            },
            Qt::QueuedConnection);
    });
    return job;
}

void ListReader::_ended(const std::shared_ptr<Job> &job)
{
    if (job != _job || job->cancelled)
        return;
    std::optional<Result> taken;
    {
        const std::lock_guard<std::mutex> held(job->lock);
        taken.swap(job->result);
    }
    _job.reset();
    if (taken)
        _answer(std::move(*taken));
}

void ListReader::cancel()
{
    if (_job)
        _job->cancelled = true;
    _job.reset();
}

void ListReader::stop()
{
    cancel();
    if (_ahead)
        _ahead->cancelled = true;
    _ahead.reset();
    _pool.waitForDone();
}

std::optional<ListReader::Result> ListReader::wait()
{
    if (!_job)
        return std::nullopt;
    const std::shared_ptr<Job> job = std::exchange(_job, nullptr);
    _pool.waitForDone();
    std::optional<Result> taken;
    const std::lock_guard<std::mutex> held(job->lock);
    taken.swap(job->result);
    return taken;
}
