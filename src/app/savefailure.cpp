/*
 * Maps a save failure to a translation key by its exception type, and for a DatabaseError by its
 * SQLite code, then looks the key up in the interface language.
 */
#include "app/savefailure.h"

#include "common/errors.h"
#include "presentation/i18n.h"

#include <sqlite3.h>

namespace {

QString reason_key(const std::exception_ptr &failure)
{
    try {
        // Rethrowing is how the stored exception's type is told apart.
        std::rethrow_exception(failure);
    } catch (const DatabaseError &error) {
        switch (error.sqlite_code()) {
        case SQLITE_READONLY:
            return QStringLiteral("failure.reason.read_only");
        case SQLITE_FULL:
            return QStringLiteral("failure.reason.disk_full");
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return QStringLiteral("failure.reason.busy");
        default:
            return QStringLiteral("failure.reason.not_written");
        }
    } catch (const FileSystemError &) {
        return QStringLiteral("failure.reason.not_written");
    } catch (...) {
    }
    // Any other exception type falls through to here.
    return QStringLiteral("failure.reason.unexpected");
}

} // namespace

QString save_failure_reason(const std::exception_ptr &failure) noexcept
{
    // Both the rethrow inside reason_key and the translation run within this try.
    try {
        return i18n::tr(reason_key(failure));
    } catch (...) {
        // Out of memory while making the text.
        return QString();
    }
}
