#pragma once

// The status line under the editor. Its text can be longer than the room
// the footer gives it (a long title or a failure in a longer language): it
// then shows as much as fits, ending in "…", and its tool tip holds the
// whole text. text() is always the whole text.

#include <QLabel>
#include <QString>

class StatusLabel : public QLabel {
    Q_OBJECT
public:
    explicit StatusLabel(const QString &text, QWidget *parent = nullptr);

    // Sets the whole text; hides QLabel::setText so that the tool tip follows.
    void setText(const QString &text);
    // What the line shows at its present width.
    QString shown_text() const;
    // As narrow as "…": the footer shrinks it before anything beside it.
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void _update_tool_tip();
};
