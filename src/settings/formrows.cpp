/*
 * Builds the parts of a settings row: a control and a label, both fixed at the control height from
 * the UI table, and a form whose unfixed fields stretch, so labels and inputs line up row by row.
 */
#include "settings/formrows.h"

#include "settings/pagecontrols.h"
#include "settings/tables.h"

#include <QFormLayout>
#include <QLabel>

namespace settings {

QWidget *_settings_control(QWidget *widget)
{
    widget->setFixedHeight(ui_constant(u"control_height"));
    return widget;
}

QLabel *_settings_label(const QString &text, int width)
{
    QLabel *label = plain_label(text);
    // Both sides are fixed, so a long text wraps inside the box and never widens the label column.
    label->setFixedSize(width, ui_constant(u"control_height"));
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Two lines fit the control height, should a larger font need them.
    label->setWordWrap(true);
    return label;
}

QFormLayout *_settings_form(int vertical_spacing)
{
    auto *form = new QFormLayout;
    form->setVerticalSpacing(vertical_spacing);
    form->setHorizontalSpacing(12);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    return form;
}

} // namespace settings
