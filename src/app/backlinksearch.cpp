#include "app/backlinksearch.h"

#include "app/backlinkexcerpt.h"
#include "app/log.h"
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
    const BacklinkSearch *search;
    quint64 request;
    static int check(void *self)
    {
        const auto *overtaken = static_cast<const Overtaken *>(self);
        return overtaken->request != overtaken->search->_request.load() ? 1 : 0;
    }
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
    _pool.waitForDone();
}

void BacklinkSearch::release_connection()
{
    // Their answers still come: they read the library as it is at the old
    // path, which the one replacing it copies.
    _pool.waitForDone();
    _connection->drop();
}

void BacklinkSearch::find(const QString &path, qint64 note_id, bool include_archived, Answer answer)
{
    const quint64 request = ++_request;
    ++_pending;
    _pool.start([this, connection = _connection, path, note_id, include_archived, request,
                 answer = std::move(answer)] {
        std::optional<QList<qint64>> ids;
        std::exception_ptr failure;
        // A request overtaken while it waited is not looked up at all.
        if (request == _request.load()) {
            sqlite3 *db = nullptr;
            try {
                NoteRepository &store = connection->at(path);
                db = store.connection();
                // Overtaken while it runs, it stops at once: in a large library
                // a lookup takes as long as opening the note, or far longer for
                // a title many notes link to, and only the newest is answered.
                Overtaken overtaken{this, request};
                sqlite3_progress_handler(db, PROGRESS_STEPS, &Overtaken::check, &overtaken);
                ids = store.backlink_ids(note_id, include_archived);
                sqlite3_progress_handler(db, 0, nullptr, nullptr);
            } catch (...) {
                if (db)
                    sqlite3_progress_handler(db, 0, nullptr, nullptr);
                // Stopped for a newer request: nobody waits for it, and the
                // connection is sound.
                if (request == _request.load()) {
                    // A connection that failed once is opened again for the next lookup.
                    connection->drop();
                    failure = std::current_exception();
                }
            }
        }
        _answer(request, std::move(ids), failure, answer, "Backlinks could not be read:");
    });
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
