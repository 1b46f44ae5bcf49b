#pragma once

// Failures at Qt's boundaries (slots, timers, event handlers): no exception
// may cross one, and none is swallowed silently. Each boundary runs its work
// through `guarded`, which tells the user of a failure in a plain-text
// warning box.
//
//     connect(button, &QPushButton::clicked, this, [this] { guarded(this, [this] { save(); }); });

#include <QString>

#include <exception>

class QWidget;

// The text a failure shows: the fixed message of the program's own errors,
// else what the exception says.
QString failure_text(const std::exception &error);
// The same for any failure, "Unexpected failure" for one that is no
// std::exception. Never throws.
QString failure_text(const std::exception_ptr &failure) noexcept;

// Tells the user of `failure` in a warning box over `parent`, titled with the
// program's name. Never throws.
void report_failure(QWidget *parent, const std::exception_ptr &failure) noexcept;

// Runs `operation`; whatever it throws is reported over `parent` and goes no
// further.
template <typename Operation> void guarded(QWidget *parent, Operation &&operation) noexcept
{
    try {
        operation();
    } catch (...) {
        report_failure(parent, std::current_exception());
    }
}
