#pragma once

#include <QStringList>

namespace settings {

// Every non-empty key-sequence text that occurs more than once, each once,
// in code-point order. Texts are compared exactly; empty texts (no shortcut)
// never clash.
QStringList duplicate_shortcuts(const QStringList &texts);

} // namespace settings
