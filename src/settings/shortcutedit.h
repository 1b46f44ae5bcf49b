#pragma once

#include <QKeySequence>
#include <QKeySequenceEdit>

class QLineEdit;

// Shortcut capture field with a clear, reversible editing prompt.
//
// A left click remembers the shown sequence, empties the field and shows the
// capture prompt; leaving the field while it is still empty brings the
// remembered sequence back. Key capture itself is Qt's own.
class ShortcutEdit : public QKeySequenceEdit {
    Q_OBJECT
public:
    explicit ShortcutEdit(const QKeySequence &sequence, QWidget *parent = nullptr);

    bool eventFilter(QObject *watched, QEvent *event) override;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void _begin_capture();
    void _show_capture_prompt();

    QLineEdit *_line_edit = nullptr;
    QKeySequence _sequence_before_capture;
    bool _capturing_from_click = false;
};
