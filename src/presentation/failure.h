#pragma once

// Failures at Qt's boundaries (slots, timers, event handlers): no exception
// may cross one, and none is swallowed silently. Each boundary runs its work
// through `guarded`, which tells the user of a failure in a plain-text
// warning box.
//
//     connect_guarded(button, &QPushButton::clicked, this, [this] { save(); });

#include <QObject>
#include <QString>
#include <QWidget>

#include <concepts>
#include <exception>
#include <functional>
#include <type_traits>
#include <utility>

// The text a failure shows: the fixed message of the program's own errors,
// else what the exception says.
QString failure_text(const std::exception &error);
// The same for any failure, the text of "failure.unexpected" for one that is
// no std::exception. Never throws.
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

namespace failure_detail {

// A slot run through `guarded`. Callable only with arguments the slot takes,
// so that Qt passes it as many of the signal's leading arguments as it names.
template <typename Slot> struct GuardedSlot {
    QWidget *receiver;
    Slot run;

    template <typename... Arguments>
    requires std::invocable<const Slot &, Arguments...>
    void operator()(Arguments &&...arguments) const
    {
        guarded(receiver, [&] { std::invoke(run, std::forward<Arguments>(arguments)...); });
    }
};

} // namespace failure_detail

// Connects `signal` of `sender` to `slot` run through `guarded` over
// `receiver`, which also ends the connection when it goes.
template <typename Sender, typename Signal, typename Slot>
QMetaObject::Connection connect_guarded(const Sender *sender, Signal signal, QWidget *receiver,
                                        Slot &&slot)
{
    return QObject::connect(
        sender, signal, receiver,
        failure_detail::GuardedSlot<std::decay_t<Slot>>{receiver, std::forward<Slot>(slot)});
}
