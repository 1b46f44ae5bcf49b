#pragma once

#include <QKeySequence>
#include <QStringList>

namespace settings {

// Every non-empty key-sequence text that occurs more than once, each once,
// in code-point order. Texts are compared exactly; empty texts (no shortcut)
// never clash.
QStringList duplicate_shortcuts(const QStringList &texts);

// A shortcut as the user is shown it, in menus, tooltips, fields and
// messages alike: the platform's native text, in the interface language
// ("Control+N" in Spanish); empty for no shortcut.
QString shortcut_text(const QKeySequence &sequence);
// The same for a shortcut stored as portable text ("Ctrl+N").
QString shortcut_text(const QString &portable);

} // namespace settings
