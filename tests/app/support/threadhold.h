#pragma once

// Keeps a thread busy until released, so that work handed to it meanwhile
// waits behind: for tests of what a window shows while its background
// thread has not yet run what it was given.

#include <QMetaObject>
#include <QObject>
#include <QSemaphore>
#include <QThread>

#include <atomic>
#include <memory>
#include <thread>

namespace test_support {

class ThreadHold {
public:
    // With `give_up_ms`, the thread is let go after that long even when
    // nobody releases it: a wait for the held work then ends, and the test
    // fails instead of hanging.
    explicit ThreadHold(QThread *thread, int give_up_ms = -1)
    {
        auto *holder = new QObject;
        holder->moveToThread(thread);
        // Shared: the held thread may wake only after this hold is gone.
        QMetaObject::invokeMethod(
            holder,
            [semaphores = _semaphores, holder] {
                semaphores->holding.release();
                semaphores->released.acquire();
                holder->deleteLater();
            },
            Qt::QueuedConnection);
        _semaphores->holding.acquire();
        if (give_up_ms >= 0)
            _giving_up = std::thread([this, give_up_ms] {
                _given_up.tryAcquire(1, give_up_ms);
                release();
            });
    }
    ~ThreadHold()
    {
        release();
        if (_giving_up.joinable()) {
            _given_up.release();
            _giving_up.join();
        }
    }
    ThreadHold(const ThreadHold &) = delete;
    ThreadHold &operator=(const ThreadHold &) = delete;
    void release()
    {
        if (!_done.exchange(true))
            _semaphores->released.release();
    }

private:
    struct Semaphores {
        QSemaphore holding;
        QSemaphore released;
    };
    std::shared_ptr<Semaphores> _semaphores = std::make_shared<Semaphores>();
    std::atomic<bool> _done = false;
    QSemaphore _given_up;
    std::thread _giving_up;
};

} // namespace test_support
