#include "settings/shortcutedit.h"

#include "presentation/i18n.h"

#include <QLineEdit>
#include <QMouseEvent>
#include <QTimer>

ShortcutEdit::ShortcutEdit(const QKeySequence &sequence, QWidget *parent)
    : QKeySequenceEdit(sequence, parent)
{
    setObjectName(QStringLiteral("shortcutEdit"));
    setClearButtonEnabled(true);
    setCursor(Qt::PointingHandCursor);
    _line_edit = findChild<QLineEdit *>();
    if (_line_edit) {
        _line_edit->setPlaceholderText(i18n::tr(QStringLiteral("keymap.enter_combo")));
        _line_edit->setCursor(Qt::PointingHandCursor);
        _line_edit->installEventFilter(this);
    }
}

void ShortcutEdit::_begin_capture()
{
    // A second click before any key would otherwise remember the field this
    // capture has just emptied, and leaving would lose the shortcut for good.
    if (!(_capturing_from_click && keySequence().isEmpty()))
        _sequence_before_capture = keySequence();
    _capturing_from_click = true;
    clear();
}

void ShortcutEdit::_show_capture_prompt()
{
    // clear() and setKeySequence() put Qt's own placeholder back.
    if (_capturing_from_click && _line_edit)
        _line_edit->setPlaceholderText(i18n::tr(QStringLiteral("keymap.enter_combo")));
}

bool ShortcutEdit::eventFilter(QObject *watched, QEvent *event)
{
    // The second press of a double click arrives as MouseButtonDblClick and
    // starts no new capture.
    if (_line_edit && watched == _line_edit && event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        _begin_capture();
        // The inner field handles the press after this filter; the prompt goes on after that.
        QTimer::singleShot(0, this, &ShortcutEdit::_show_capture_prompt);
    }
    return QKeySequenceEdit::eventFilter(watched, event);
}

void ShortcutEdit::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        _begin_capture();
    QKeySequenceEdit::mousePressEvent(event);
    _show_capture_prompt();
}

void ShortcutEdit::focusOutEvent(QFocusEvent *event)
{
    if (_capturing_from_click && keySequence().isEmpty())
        setKeySequence(_sequence_before_capture);
    _capturing_from_click = false;
    QKeySequenceEdit::focusOutEvent(event);
}
