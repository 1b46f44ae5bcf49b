#pragma once

#include <QLayout>
#include <QList>

// Lays its widgets out left to right, wrapping onto further lines when the
// width runs out, each line as tall as its tallest widget. Hidden widgets
// take no room.
class FlowLayout : public QLayout {
public:
    explicit FlowLayout(QWidget *parent = nullptr);
    ~FlowLayout() override;

    // Puts `widget` at `index` (the end when out of range).
    void insertWidget(qsizetype index, QWidget *widget);

    void addItem(QLayoutItem *item) override;
    int count() const override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect &rect) override;

private:
    // The height the items need in `rect`; places them too unless `measure_only`.
    int _arrange(const QRect &rect, bool measure_only) const;

    QList<QLayoutItem *> _items;
};
