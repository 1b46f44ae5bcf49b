#pragma once

#include <QComboBox>
#include <QPoint>
#include <QRect>

#include <optional>

class QFrame;
class QListWidget;
class QListWidgetItem;

namespace settings {

// Height of the options popup: as many rows of row_height as there are items,
// at least one, at most what fits in the popup height limit (always at least
// one row), plus the list's vertical margins.
int combo_popup_height(int row_height, int item_count, int vertical_margins);

// Top-left corner of the options popup. It opens at below (the point under the
// control's bottom-left corner), goes above the control (whose top edge is at
// control_top) when it would pass the available area's last row and fits
// above, and is shifted sideways to keep its right edge inside the area.
// Without an area (below lies on no screen) it stays at below.
QPoint combo_popup_position(QPoint below, int control_top, int popup_height, int control_width,
                            const std::optional<QRect> &available);

} // namespace settings

// Combo box with a fully Scrivelark-owned, height-limited options popup.
class SettingsComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit SettingsComboBox(QWidget *parent = nullptr);

    void showPopup() override;
    void hidePopup() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _ensure_popup();
    void _choose_item(QListWidgetItem *item);

    QFrame *_popup = nullptr;
    QListWidget *_popup_list = nullptr;
};
