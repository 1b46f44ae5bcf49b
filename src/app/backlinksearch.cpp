#include "app/backlinksearch.h"

#include "app/backlinkexcerpt.h"
#include "app/log.h"
#include "app/queuedcall.h"
#include "app/readconnection.h"
#include "presentation/failure.h"
#include "store/database.h"

#include <QMetaObject>

#include <sqlite3.h>

namespace {

// Virtual machine steps between two checks whether a lookup was overtaken.
constexpr int PROGRESS_STEPS = 1000;

} // namespace

// Asked by SQLite now and then while a lookup runs: non-zero stops it.
struct BacklinkSearch::Overtaken {
    const std::function<bool()> *stopped;
    static int check(void *self)
    {
        return (*static_cast<const Overtaken *>(self)->stopped)() ? 1 : 0;
    }
};

struct BacklinkSearch::Ahead {
    QString path;
    qint64 note_id = 0;
    bool include_archived = false;
    NoteRepository::WriteMark mark;
    // Set when nobody will take it over, or its taker was overtaken.
    std::atomic<bool> dropped = false;
    // Set on the GUI thread: the request that took it over, and its answer.
    std::optional<quint64> request;
    Answer answer;
    // Set on the GUI thread once the lookup has ended.
    bool ended = false;
    std::optional<QList<qint64>> ids;
    std::exception_ptr failure;
};

// Called on the pool's thread. The destructor waits for the pool, so `this`
// outlives the call; the answer runs on the GUI thread, unless overtaken.
template <typename Value, typename Handler>
void BacklinkSearch::_answer(quint64 request, Value value, std::exception_ptr failure,
                             const Handler &answer, const char *failed)
{
    QMetaObject::invokeMethod(
        this,
        [this, request, value = std::move(value), failure, answer, failed] {
            --_pending;
            if (failure)
                qCWarning(lc_app).noquote() << failed << failure_text(failure);
            if (request == _request)
                answer(value);
        },
        Qt::QueuedConnection);
}

BacklinkSearch::BacklinkSearch(QObject *parent)
    : QObject(parent), _connection(std::make_shared<ReadConnection>())
{
    _pool.setMaxThreadCount(1);
    // Kept: opening the connection again for every note would cost more than
    // many lookups.
    _pool.setExpiryTimeout(-1);
}

BacklinkSearch::~BacklinkSearch()
{
    _drop_ahead();
    _pool.waitForDone();
}

void BacklinkSearch::release_connection()
{
    // Their answers still come: they read the library as it is at the old
    // path, which the one replacing it copies.
    _drop_ahead();
    _pool.waitForDone();
    _connection->drop();
}

void BacklinkSearch::cancel()
{
    ++_request;
    if (_taken_over)
        std::exchange(_taken_over, nullptr)->dropped = true;
}

void BacklinkSearch::_drop_ahead()
{
    if (_ahead)
        std::exchange(_ahead, nullptr)->dropped = true;
}

std::optional<QList<qint64>> BacklinkSearch::_look_up(ReadConnection &connection,
                                                      const QString &path, qint64 note_id,
                                                      bool include_archived,
                                                      const std::function<bool()> &stopped)
{
    sqlite3 *db = nullptr;
    try {
        NoteRepository &store = connection.at(path);
        db = store.connection();
        // Overtaken while it runs, it stops at once: in a large library
        // a lookup takes as long as opening the note, or far longer for
        // a title many notes link to, and only the newest is answered.
        Overtaken overtaken{&stopped};
        sqlite3_progress_handler(db, PROGRESS_STEPS, &Overtaken::check, &overtaken);
        QList<qint64> ids = store.backlink_ids(note_id, include_archived);
        sqlite3_progress_handler(db, 0, nullptr, nullptr);
        return ids;
    } catch (...) {
        if (db)
            sqlite3_progress_handler(db, 0, nullptr, nullptr);
        throw;
    }
}

void BacklinkSearch::find(const QString &path, qint64 note_id, bool include_archived,
                          const NoteRepository::WriteMark &mark, Answer answer)
{
    cancel();
    const quint64 request = _request;
    const std::shared_ptr<Ahead> ahead = std::exchange(_ahead, nullptr);
    if (ahead && ahead->path == path && ahead->note_id == note_id &&
        ahead->include_archived == include_archived && ahead->mark == mark) {
        ahead->request = request;
        ahead->answer = std::move(answer);
        _taken_over = ahead;
        // An ended lookup is answered as a lookup ending now would be: later.
        if (ahead->ended)
            call_later(this, _pending, [this, ahead] { _ahead_answered(ahead); });
        return;
    }
    if (ahead)
        ahead->dropped = true;
    ++_pending;
    _pool.start([this, connection = _connection, path, note_id, include_archived, request,
                 answer = std::move(answer)] {
        std::optional<QList<qint64>> ids;
        std::exception_ptr failure;
        const std::function<bool()> overtaken = [this, request] {
            return request != _request.load();
        };
        // A request overtaken while it waited is not looked up at all.
        if (!overtaken()) {
            try {
                ids = _look_up(*connection, path, note_id, include_archived, overtaken);
            } catch (...) {
                // Stopped for a newer request: nobody waits for it, and the
                // connection is sound.
                if (!overtaken()) {
                    // A connection that failed once is opened again for the next lookup.
                    connection->drop();
                    failure = std::current_exception();
                }
            }
        }
        _answer(request, std::move(ids), failure, answer, "Backlinks could not be read:");
    });
}

void BacklinkSearch::find_ahead(const QString &path, qint64 note_id, bool include_archived,
                                const NoteRepository::WriteMark &mark)
{
    _drop_ahead();
    auto ahead = std::make_shared<Ahead>();
    ahead->path = path;
    ahead->note_id = note_id;
    ahead->include_archived = include_archived;
    ahead->mark = mark;
    _ahead = ahead;
    ++_pending;
    _pool.start([this, connection = _connection, ahead] {
        std::optional<QList<qint64>> ids;
        std::exception_ptr failure;
        const std::function<bool()> dropped = [&ahead] { return ahead->dropped.load(); };
        if (!dropped()) {
            try {
                ids = _look_up(*connection, ahead->path, ahead->note_id, ahead->include_archived,
                               dropped);
            } catch (...) {
                if (!dropped()) {
                    connection->drop();
                    failure = std::current_exception();
                }
            }
        }
        QMetaObject::invokeMethod(
            this,
            [this, ahead, ids = std::move(ids), failure] {
                --_pending;
                ahead->ended = true;
                ahead->ids = ids;
                ahead->failure = failure;
                _ahead_answered(ahead);
            },
            Qt::QueuedConnection);
    });
}

void BacklinkSearch::_ahead_answered(const std::shared_ptr<Ahead> &ahead)
{
    // Not taken over yet, or overtaken since.
    if (!ahead->request || *ahead->request != _request || ahead->dropped)
        return;
    _taken_over.reset();
    if (ahead->failure)
        qCWarning(lc_app).noquote()
            << "Backlinks could not be read:" << failure_text(ahead->failure);
    ahead->answer(ahead->ids);
}

void BacklinkSearch::excerpt(const QString &path, qint64 source_id, const QString &target_title,
                             ExcerptAnswer answer)
{
    const quint64 request = _request;
    ++_pending;
    _pool.start([this, connection = _connection, path, source_id, target_title, request,
                 answer = std::move(answer)] {
        std::optional<QString> excerpt;
        std::exception_ptr failure;
        if (request == _request.load()) {
            try {
                excerpt =
                    backlink_excerpt(connection->at(path).get(source_id).body(), target_title);
            } catch (...) {
                connection->drop();
                failure = std::current_exception();
            }
        }
        _answer(request, std::move(excerpt), failure, answer,
                "A backlink's excerpt could not be read:");
    });
}
