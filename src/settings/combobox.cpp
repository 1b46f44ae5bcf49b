#include "settings/combobox.h"

#include "presentation/failure.h"
#include "settings/tables.h"

#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

namespace settings {

int combo_popup_height(int row_height, int item_count, int vertical_margins)
{
    const int usable =
        std::max(row_height, ui_constant(u"combo_popup_max_height") - vertical_margins);
    const int row_limit = std::max(1, usable / row_height);
    const int visible_rows = std::max(1, std::min(item_count, row_limit));
    return row_height * visible_rows + vertical_margins;
}

QPoint combo_popup_position(QPoint below, int control_top, int popup_height, int control_width,
                            const std::optional<QRect> &available)
{
    if (!available)
        return below;
    QPoint position = below;
    const int above = control_top - popup_height;
    // A popup whose last row would land on the area's last row also goes above.
    if (position.y() + popup_height > available->bottom() && above >= available->top())
        position.setY(above);
    position.setX(std::max(available->left(),
                           std::min(position.x(), available->right() - control_width + 1)));
    return position;
}

} // namespace settings

SettingsComboBox::SettingsComboBox(QWidget *parent) : QComboBox(parent)
{
    // Sized by the form, not by the longest choice: a long translated choice
    // must not widen the page past the dialog (the form gives every field
    // the same room, which the choices fit).
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(12);
}

void SettingsComboBox::_ensure_popup()
{
    if (_popup)
        return;
    _popup = new QFrame(window(), Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
    _popup->setObjectName(QStringLiteral("settingsComboPopup"));
    _popup->setFrameShape(QFrame::NoFrame);
    _popup->setContentsMargins(0, 0, 0, 0);
    // Lets the rounded corners of the style sheet show.
    _popup->setAttribute(Qt::WA_TranslucentBackground);

    auto *layout = new QVBoxLayout(_popup);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    _popup_list = new QListWidget(_popup);
    _popup_list->setObjectName(QStringLiteral("settingsComboList"));
    _popup_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(_popup_list, &QListWidget::itemClicked, this, &SettingsComboBox::_choose_item);
    connect(_popup_list, &QListWidget::itemActivated, this, &SettingsComboBox::_choose_item);
    _popup_list->installEventFilter(this);
    layout->addWidget(_popup_list);
}

void SettingsComboBox::showPopup()
{
    _ensure_popup();
    // Copied at every opening so that a popup opened after a theme change shows the new theme.
    _popup->setStyleSheet(window()->styleSheet());

    _popup_list->clear();
    const int row_height = fontMetrics().height() + 16;
    for (int index = 0; index < count(); ++index) {
        auto *item = new QListWidgetItem(itemText(index), _popup_list);
        item->setData(Qt::UserRole, index);
        item->setSizeHint(QSize(width(), row_height));
    }
    _popup_list->setCurrentRow(currentIndex());

    const QMargins margins = _popup_list->contentsMargins();
    const int height =
        settings::combo_popup_height(row_height, count(), margins.top() + margins.bottom());
    // A fixed size, not resize: the layout would otherwise impose the list's minimum size.
    _popup->setFixedSize(width(), height);

    const QPoint below = mapToGlobal(QPoint(0, this->height()));
    std::optional<QRect> available;
    if (const QScreen *screen = QGuiApplication::screenAt(below))
        available = screen->availableGeometry();
    _popup->move(settings::combo_popup_position(below, mapToGlobal(QPoint(0, 0)).y(), height,
                                                width(), available));
    _popup->show();
    _popup->raise();
    _popup_list->setFocus();
    if (currentIndex() >= 0)
        _popup_list->scrollToItem(_popup_list->currentItem());
}

void SettingsComboBox::hidePopup()
{
    if (_popup)
        _popup->hide();
}

void SettingsComboBox::_choose_item(QListWidgetItem *item)
{
    const int index = item->data(Qt::UserRole).toInt();
    // Closed first: a failure of the receivers of the combo's signals is told
    // in a box, and an open popup would keep the input from it.
    hidePopup();
    setFocus();
    guarded(this, [this, index] {
        setCurrentIndex(index);
        emit activated(index);
    });
}

bool SettingsComboBox::eventFilter(QObject *watched, QEvent *event)
{
    if (_popup_list && watched == _popup_list && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Escape) {
            hidePopup();
            setFocus();
            return true;
        }
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (QListWidgetItem *item = _popup_list->currentItem())
                _choose_item(item);
            return true;
        }
    }
    return QComboBox::eventFilter(watched, event);
}
