#include "app/memoryrelease.h"

#include <QTimer>

#ifdef __GLIBC__
#include <malloc.h>
#endif

MemoryRelease::MemoryRelease(QObject *parent) : QObject(parent), _timer(new QTimer(this))
{
    _timer->setSingleShot(true);
    _timer->setInterval(DELAY_MS);
    connect(_timer, &QTimer::timeout, this, [] { release_freed_memory(); });
}

void MemoryRelease::text_dropped(qsizetype characters)
{
    if (characters >= LARGE_NOTE_CHARACTERS)
        _timer->start();
}

bool MemoryRelease::pending() const
{
    return _timer->isActive();
}

void release_freed_memory()
{
#ifdef __GLIBC__
    // Since glibc 2.8 this walks every arena and also returns whole free
    // pages in the middle of a heap, not only its top.
    malloc_trim(0);
#endif
}
