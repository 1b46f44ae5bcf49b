/*
 * Shows a one-line notice, with an optional action button and a close button, that stays hidden
 * until `show_notice` fills it. Each call replaces both the text and the stored action. The action
 * button's handler takes the action out of `_action`, hides the bar, then runs it. So a new notice
 * shown from inside the action stays visible with its own action. If the action throws, the error
 * is logged and goes no further.
 */
#include "app/noticebar.h"

#include "app/log.h"
#include "presentation/failure.h"
#include "presentation/i18n.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

NoticeBar::NoticeBar(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("noticeBar"));
    setFocusPolicy(Qt::NoFocus);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 6, 6, 6);
    layout->setSpacing(8);

    _text = new QLabel;
    _text->setObjectName(QStringLiteral("noticeText"));
    // Plain text, so angle brackets or ampersands in a notice show as written instead of being
    // read as markup.
    _text->setTextFormat(Qt::PlainText);
    _text->setWordWrap(true);
    _text->setTextInteractionFlags(Qt::NoTextInteraction);
    layout->addWidget(_text, 1);

    _action_button = new QPushButton;
    _action_button->setObjectName(QStringLiteral("noticeAction"));
    _action_button->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(_action_button, 0, Qt::AlignVCenter);

    _close_button = new QToolButton;
    _close_button->setObjectName(QStringLiteral("noticeClose"));
    _close_button->setFocusPolicy(Qt::NoFocus);
    _close_button->setText(QStringLiteral("✕"));
    _close_button->setToolTip(i18n::tr(QStringLiteral("notice.close")));
    layout->addWidget(_close_button, 0, Qt::AlignVCenter);

    connect(_close_button, &QToolButton::clicked, this, [this] { dismiss(); });
    connect(_action_button, &QPushButton::clicked, this, [this] {
        // Taken first: the action may show another notice.
        const std::function<void()> action = std::exchange(_action, {});
        hide();
        // A notice shown without a label has no action, so clicking only hides the bar.
        if (!action)
            return;
        try {
            action();
        } catch (...) {
            qCWarning(lc_app).noquote()
                << "A notice's action failed:" << failure_text(std::current_exception());
        }
    });
    // Starts hidden, so the layout gives it no room until the first notice.
    hide();
}

void NoticeBar::show_notice(const QString &text, const QString &action_label,
                            std::function<void()> action)
{
    _text->setText(text);
    // An action passed without a label is dropped, so nothing can run it from a button the user
    // never saw.
    _action = action_label.isEmpty() ? std::function<void()>() : std::move(action);
    _action_button->setText(action_label);
    // For example, `show_notice("Saved")` hides the button, while `show_notice("Kept a copy",
    // "Open", f)` shows "Open".
    _action_button->setHidden(!_action);
    show();
}

void NoticeBar::dismiss()
{
    _action = {};
    hide();
}

QString NoticeBar::text() const
{
    return _text->text();
}
