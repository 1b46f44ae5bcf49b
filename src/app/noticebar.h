#pragma once

// NoticeBar: a line across the editor column that tells the user something
// happened (a conflict kept as a copy, a library replaced under the window)
// without asking anything. Unlike a message box it never takes the focus or
// a key, so words typed while it appears reach the field they were typed in.

#include <QFrame>
#include <QString>

#include <functional>

class QLabel;
class QPushButton;
class QToolButton;

class NoticeBar : public QFrame {
    Q_OBJECT

public:
    explicit NoticeBar(QWidget *parent = nullptr);

    // Shows `text` (plain), replacing what was shown. With `action_label`,
    // a button beside it runs `action`, then the bar hides.
    void show_notice(const QString &text, const QString &action_label = QString(),
                     std::function<void()> action = {});
    // Hides the bar and forgets its action.
    void dismiss();

    QString text() const;
    QPushButton *action_button() const { return _action_button; }

private:
    QLabel *_text = nullptr;
    QPushButton *_action_button = nullptr;
    QToolButton *_close_button = nullptr;
    std::function<void()> _action;
};
