#include "app/backlinkrows.h"

#include "presentation/failure.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

BacklinkRows::BacklinkRows(QScrollArea *scroll, QVBoxLayout *layout,
                           std::function<void(qint64)> add_row, QObject *parent)
    : QObject(parent), _scroll(scroll), _layout(layout), _add_row(std::move(add_row))
{
    // Queued: the range changes inside a layout pass, where no widget may be added.
    // A row reads its note: a failure is told, not thrown out of the slot.
    QScrollBar *bar = _scroll->verticalScrollBar();
    const auto fill_guarded = [this] { guarded(_scroll, [this] { fill(); }); };
    connect(bar, &QScrollBar::valueChanged, this, fill_guarded, Qt::QueuedConnection);
    connect(bar, &QScrollBar::rangeChanged, this, fill_guarded, Qt::QueuedConnection);
}

void BacklinkRows::show(QList<qint64> linking)
{
    _linking = std::move(linking);
    _built = 0;
    const int first = std::min(BATCH, int(_linking.size()));
    for (; _built < first; ++_built)
        _add_row(_linking.at(_built));
}

void BacklinkRows::fill()
{
    if (pending() <= 0)
        return;
    const QScrollBar *bar = _scroll->verticalScrollBar();
    // Less than a page left below the shown part, or nothing to scroll yet.
    if (bar->maximum() - bar->value() > _scroll->viewport()->height())
        return;
    const int last = std::min(_built + BATCH, int(_linking.size()));
    for (; _built < last; ++_built)
        _add_row(_linking.at(_built));
}
