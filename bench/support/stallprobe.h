#pragma once

// The longest time the event loop went without running a 1 ms timer: how long
// the GUI thread was busy at a stretch.

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <algorithm>

class StallProbe {
public:
    StallProbe()
    {
        _timer.setInterval(1);
        QObject::connect(&_timer, &QTimer::timeout, [this] {
            _longest = std::max(_longest, _clock.elapsed() - _last);
            _last = _clock.elapsed();
        });
    }
    void start()
    {
        _clock.start();
        _last = 0;
        _longest = 0;
        _timer.start();
    }
    qint64 longest() const { return std::max(_longest, _clock.elapsed() - _last); }

private:
    QTimer _timer;
    QElapsedTimer _clock;
    qint64 _last = 0;
    qint64 _longest = 0;
};
