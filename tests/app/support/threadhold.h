#pragma once

// Keeps a thread busy until released, so that work handed to it meanwhile
// waits behind: for tests of what a window shows while its background
// thread has not yet run what it was given.

#include <QMetaObject>
#include <QObject>
#include <QSemaphore>
#include <QThread>

#include <utility>

namespace test_support {

class ThreadHold {
public:
    explicit ThreadHold(QThread *thread)
    {
        auto *holder = new QObject;
        holder->moveToThread(thread);
        QMetaObject::invokeMethod(
            holder,
            [this, holder] {
                _holding.release();
                _released.acquire();
                holder->deleteLater();
            },
            Qt::QueuedConnection);
        _holding.acquire();
    }
    ~ThreadHold() { release(); }
    ThreadHold(const ThreadHold &) = delete;
    ThreadHold &operator=(const ThreadHold &) = delete;
    void release()
    {
        if (!std::exchange(_done, true))
            _released.release();
    }

private:
    QSemaphore _holding;
    QSemaphore _released;
    bool _done = false;
};

} // namespace test_support
