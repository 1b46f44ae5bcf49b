#include "store/checkpointthread.h"

#include "store/database.h"
#include "store/log.h"

#include <sqlite3.h>

#include <chrono>

namespace store_detail {

std::atomic<int> CheckpointThread::held{0};

CheckpointThread::CheckpointThread(const QString &path, std::shared_ptr<FileLook> look)
    : _path(path), _look(std::move(look))
{
    _thread = std::thread([this] { _run(); });
}

CheckpointThread::~CheckpointThread()
{
    {
        const std::lock_guard<std::mutex> lock(_mutex);
        _stop = true;
    }
    _changed.notify_all();
    _thread.join();
}

void CheckpointThread::request()
{
    {
        const std::lock_guard<std::mutex> lock(_mutex);
        _requested = true;
    }
    _changed.notify_all();
}

bool CheckpointThread::serves() const
{
    const std::lock_guard<std::mutex> lock(_mutex);
    return _serves;
}

bool CheckpointThread::busy() const
{
    const std::lock_guard<std::mutex> lock(_mutex);
    return _requested || _running;
}

void CheckpointThread::wait() const
{
    std::unique_lock<std::mutex> lock(_mutex);
    _changed.wait(lock, [this] { return !_requested && !_running; });
}

std::unique_ptr<NoteRepository> CheckpointThread::_open() const
{
    try {
        auto store = std::make_unique<NoteRepository>(_path, NoteRepository::Access::Opened);
        if (store->_look == _look)
            return store;
        // The path names another file already: the log beside it is the
        // requesting store's, and this connection, the only one to that
        // file, would copy it into that file as it closes.
        sqlite3_db_config(store->_connection, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        qCWarning(lc_store) << "no checkpoints in the background:" << _path
                            << "names another file now";
    } catch (const std::exception &error) {
        qCWarning(lc_store) << "no checkpoints in the background:" << error.what();
    }
    return nullptr;
}

void CheckpointThread::_run()
{
    // Opened at once, while the path still names the requesting store's file.
    std::unique_ptr<NoteRepository> store = _open();
    std::unique_lock<std::mutex> lock(_mutex);
    _serves = store != nullptr;
    _changed.notify_all();
    for (;;) {
        // A hold ends without a word to the thread: looked at now and then.
        if (!_changed.wait_for(lock, std::chrono::milliseconds(held > 0 ? 10 : 1000),
                               [this] { return _stop || (_requested && held == 0); }))
            continue;
        if (_stop)
            break;
        _requested = false;
        _running = true;
        lock.unlock();
        try {
            if (store)
                store->_checkpoint_log();
        } catch (const std::exception &error) {
            qCWarning(lc_store) << "no checkpoint of" << _path << "now:" << error.what();
        }
        lock.lock();
        _running = false;
        _changed.notify_all();
    }
    lock.unlock();
    // Closed here, where it was opened. The requesting store is still open,
    // so this close copies nothing into the file.
    store.reset();
}

} // namespace store_detail
