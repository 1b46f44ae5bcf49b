/*
 * Gives the scroll area a height that follows its width: the content's height at the inner width
 * plus the margins, capped at the maximum height. That height is worked out again whenever the
 * content's layout changes.
 */
#include "app/fittingscrollarea.h"

#include <QEvent>

#include <algorithm>

bool FittingScrollArea::hasHeightForWidth() const
{
    return true;
}

int FittingScrollArea::heightForWidth(int width) const
{
    const QWidget *content = widget();
    if (content == nullptr)
        return 0;
    const QMargins margins = contentsMargins();
    // The content gets the width left inside the left and right margins: 300 with margins of 8 and
    // 8 leaves 284.
    const int inner = width - margins.left() - margins.right();
    const int needed = content->hasHeightForWidth() ? content->heightForWidth(inner)
                                                    : content->sizeHint().height();
    return std::min(needed + margins.top() + margins.bottom(), maximumHeight());
}

QSize FittingScrollArea::sizeHint() const
{
    QSize hint = QScrollArea::sizeHint();
    // Before the area has a width, such as before it is first shown, the base hint's width stands
    // in.
    hint.setHeight(heightForWidth(width() > 0 ? width() : hint.width()));
    return hint;
}

bool FittingScrollArea::eventFilter(QObject *watched, QEvent *event)
{
    // Rows added to or removed from the content change the height it needs.
    if (watched == widget() && event->type() == QEvent::LayoutRequest)
        updateGeometry();
    return QScrollArea::eventFilter(watched, event);
}
