#pragma once

// Long work the user asked for, run on a thread of its own while the window
// keeps drawing: a modal progress window says what runs and how far it got,
// and no key or click reaches the program until it has ended.

#include <QString>

#include <functional>

class QWidget;

namespace background_work {

// Reports `done` of `total` units; a total of 0 means not counted (yet).
using Progress = std::function<void(qint64 done, qint64 total)>;

// Runs `work` on a thread of its own, showing `label` over `parent`, and
// returns once it has ended; rethrows what it threw. `work` must touch
// nothing the GUI thread changes meanwhile.
void run(QWidget *parent, const QString &label, const std::function<void(const Progress &)> &work);

} // namespace background_work
