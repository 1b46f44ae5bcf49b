#pragma once

#include <QScrollArea>

// A scroll area as tall as its content needs at the width it is given, up to
// its maximum height; only taller content scrolls. A plain scroll area asks
// its content for a height without a width, which for wrapped text is the
// height of fewer, longer lines than are shown.
class FittingScrollArea : public QScrollArea {
    Q_OBJECT
public:
    using QScrollArea::QScrollArea;

    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
