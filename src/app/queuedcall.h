#pragma once

#include <QMetaObject>
#include <QObject>

#include <utility>

// Runs `call` on `owner`'s thread at a later turn of its event loop, counted
// in `pending` (a member of `owner`) until then; dropped with `owner`.
template <typename Call> void call_later(QObject *owner, int &pending, Call call)
{
    ++pending;
    QMetaObject::invokeMethod(
        owner,
        [&pending, call = std::move(call)] {
            --pending;
            call();
        },
        Qt::QueuedConnection);
}
