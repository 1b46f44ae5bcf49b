#include "presentation/failure.h"

#include "common/errors.h"
#include "presentation/dialogs.h"
#include "presentation/i18n.h"
#include "presentation/log.h"

QString failure_text(const std::exception &error)
{
    // The message as the error holds it: what() is a UTF-8 copy, and reading
    // it back drops a leading U+FEFF.
    if (const auto *own = dynamic_cast<const ScrivelarkError *>(&error))
        return own->message();
    return QString::fromUtf8(error.what());
}

QString failure_text(const std::exception_ptr &failure) noexcept
{
    try {
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception &error) {
            return failure_text(error);
        } catch (...) {
        }
        return i18n::tr(QStringLiteral("failure.unexpected"));
    } catch (...) {
        // Out of memory while making the text.
        return QString();
    }
}

void report_failure(QWidget *parent, const std::exception_ptr &failure) noexcept
{
    try {
        dialogs().warning(parent, i18n::tr(QStringLiteral("app.name")), failure_text(failure));
    } catch (...) {
        // Nothing is left to tell the user with.
        try {
            qCWarning(lc_presentation).noquote()
                << "A failure could not be shown:" << failure_text(failure) << "/"
                << failure_text(std::current_exception());
        } catch (...) {
            // Out of memory: not even the log takes it.
        }
    }
}
