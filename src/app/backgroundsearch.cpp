#include "app/backgroundsearch.h"

#include "app/log.h"
#include "common/errors.h"
#include "store/database.h"

#include <QThread>

#include <sqlite3.h>

BackgroundSearch::BackgroundSearch(Found found, QObject *parent)
    : QObject(parent), _found(std::move(found))
{
}

BackgroundSearch::~BackgroundSearch()
{
    if (!_thread)
        return;
    {
        const std::lock_guard<std::mutex> lock(_mutex);
        _stop = true;
        _pending.reset();
        if (_running)
            sqlite3_interrupt(_running);
    }
    _wake.notify_all();
    _thread->wait();
}

void BackgroundSearch::start(const QString &path, const QString &query)
{
    // Made when first needed: most libraries never search this way.
    if (!_thread) {
        _thread.reset(QThread::create([this] { _run(); }));
        _thread->start();
    }
    _wanted = ++_last_ticket;
    {
        const std::lock_guard<std::mutex> lock(_mutex);
        _pending = Request{_wanted, path, query};
        // Its result would be dropped: the newer search goes first.
        if (_running)
            sqlite3_interrupt(_running);
    }
    _wake.notify_all();
}

void BackgroundSearch::cancel()
{
    _wanted = 0;
    const std::lock_guard<std::mutex> lock(_mutex);
    _pending.reset();
    if (_running)
        sqlite3_interrupt(_running);
}

void BackgroundSearch::_run()
{
    std::unique_ptr<NoteRepository> store;
    for (;;) {
        Request request;
        {
            std::unique_lock<std::mutex> lock(_mutex);
            _wake.wait(lock, [this] { return _stop || _pending.has_value(); });
            if (_stop)
                return;
            request = std::move(*_pending);
            _pending.reset();
        }
        std::optional<std::vector<qint64>> ids;
        try {
            // Only this thread uses the store; the GUI thread interrupts it,
            // which takes no lock, only while _running names it, and that is
            // cleared under _mutex before the store can close.
            if (!store || store->path() != request.path)
                store =
                    std::make_unique<NoteRepository>(request.path, NoteRepository::Access::Opened,
                                                     NoteRepository::Threads::OneAtATime);
            {
                const std::lock_guard<std::mutex> lock(_mutex);
                _running = store->connection();
                // Asked to stop, or overtaken, before it began.
                if (_stop || _pending) {
                    _running = nullptr;
                    continue;
                }
            }
            ids = store->search_matches(request.query, true).value_or(std::vector<qint64>());
        } catch (const std::exception &error) {
            qCWarning(lc_app, "a search in the background failed: %s", error.what());
            ids.reset();
        }
        {
            const std::lock_guard<std::mutex> lock(_mutex);
            _running = nullptr;
            // Interrupted for a newer one: nobody waits for it.
            if (_stop || _pending)
                continue;
        }
        QMetaObject::invokeMethod(
            this,
            [this, ticket = request.ticket, found = std::move(ids)]() mutable {
                _deliver(ticket, std::move(found));
            },
            Qt::QueuedConnection);
    }
}

void BackgroundSearch::_deliver(quint64 ticket, std::optional<std::vector<qint64>> ids)
{
    if (ticket != _wanted)
        return;
    _wanted = 0;
    _found(std::move(ids));
}
