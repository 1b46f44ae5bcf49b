#pragma once

// Keys a text field uses for editing win over the window's shortcuts while
// the field has the focus. Qt lets a focused QLineEdit or QTextEdit claim
// only some of its own keys before the window's shortcuts see them; among
// those it leaves out are the word deletions (Ctrl+Backspace, Ctrl+Delete),
// so a window action bound to one of them would fire while the user edits.

#include <QObject>

class QKeyEvent;

namespace editing {

// Whether an editable text field acts on this key itself: a platform
// binding for moving, selecting or deleting text, undo, redo or the
// clipboard.
bool is_text_editing_key(const QKeyEvent &event);

// Installed on editable text fields (QLineEdit, QTextEdit, QPlainTextEdit):
// claims their editing keys in the shortcut-override step, so the key is
// delivered to the field instead of triggering a shortcut. Read-only fields
// claim nothing beyond what Qt gives them.
class EditingKeyClaim : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Installs one claim, owned by `field`, on `field`.
    static void install(QObject *field);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

} // namespace editing
