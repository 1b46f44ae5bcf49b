// MainWindow: a library file replaced under the window. The library as the
// store last saw it goes to a recovery copy at once, and the window goes on
// in that copy, so that what is typed afterwards is kept too.

#include "app/mainwindow.h"

#include "app/databaselock.h"
#include "app/log.h"
#include "app/noticebar.h"
#include "common/errors.h"
#include "presentation/dialogs.h"
#include "settings/databasepath.h"
#include "store/databasefile.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <functional>
#include <tuple>

namespace {

// Writes the copy beside the library, or in the default data folder when the
// library's folder is gone with its file or refuses writes. Returns the
// copy's path and its integrity problem (empty when sound); throws when no
// copy could be written.
std::pair<QString, QString> write_copy(NoteRepository &store)
{
    const QDateTime now = QDateTime::currentDateTime();
    QString copy = database_file::recovery_copy_path(store.path(), now);
    try {
        return {copy, store.write_recovery_copy(copy)};
    } catch (const ScrivelarkError &error) {
        qCWarning(lc_app).noquote()
            << "No recovery copy beside the library:" << failure_text(error);
    }
    copy = database_file::recovery_copy_path(
        QDir(settings::default_data_folder()).filePath(QFileInfo(store.path()).fileName()), now);
    return {copy, store.write_recovery_copy(copy)};
}

} // namespace

bool MainWindow::_recover_replaced_library(bool closing) noexcept
{
    try {
        // A copy written but not opened: the edits cannot follow it, and a
        // second copy would hold nothing more.
        if (!_unopened_copy.isEmpty())
            return false;
        if (!_repository->replaced())
            return false;
    } catch (...) {
        return false;
    }
    const QString title = i18n::tr(QStringLiteral("app.name"));
    QString library;
    QString text;
    bool switched = false;
    std::function<void()> show_copy;
    try {
        library = QDir::toNativeSeparators(_repository->path());
        QString copy, problem;
        try {
            std::tie(copy, problem) = write_copy(*_repository);
        } catch (const std::exception &error) {
            qCWarning(lc_app).noquote()
                << "No recovery copy of a replaced library:" << failure_text(error);
            // Told once; every later failed save tries again, and so does closing.
            if (std::exchange(_recovery_failure_told, true) && !closing)
                return false;
            text = i18n::tr(QStringLiteral("notice.recovery_copy_failed"),
                            {{QStringLiteral("path"), library},
                             {QStringLiteral("error"), failure_text(error)}});
        }
        if (!copy.isEmpty()) {
            _recovery_failure_told = false;
            const QString native_copy = QDir::toNativeSeparators(copy);
            std::unique_ptr<NoteRepository> recovered;
            QString open_error;
            try {
                recovered = std::make_unique<NoteRepository>(copy);
            } catch (const std::exception &error) {
                open_error = failure_text(error);
                qCWarning(lc_app).noquote()
                    << "The recovery copy could not be opened:" << open_error;
            }
            if (recovered) {
                // No connection may go on writing to the file that is gone:
                // the background writer's is closed first, then the window's,
                // which sets its own log and index aside.
                _session->release_store();
                recovered->checkpoint_in_background();
                std::unique_ptr<NoteRepository> previous =
                    std::exchange(_repository, std::move(recovered));
                try {
                    previous->close();
                } catch (...) {
                    qCWarning(lc_app).noquote() << "Closing the replaced library failed:"
                                                << failure_text(std::current_exception());
                }
                try {
                    if (!database_lock::acquire(copy))
                        qCWarning(lc_app).noquote() << "Another program holds the lock of" << copy;
                } catch (...) {
                    qCWarning(lc_app).noquote() << "The recovery copy's lock could not be taken:"
                                                << failure_text(std::current_exception());
                }
                switched = true;
                text = i18n::tr(
                    QStringLiteral("notice.library_replaced"),
                    {{QStringLiteral("path"), library}, {QStringLiteral("copy"), native_copy}});
                show_copy = [this] { open_data_folder(); };
            } else {
                _unopened_copy = copy;
                text = i18n::tr(QStringLiteral("notice.recovery_copy_not_opened"),
                                {{QStringLiteral("path"), library},
                                 {QStringLiteral("copy"), native_copy},
                                 {QStringLiteral("error"), open_error}});
            }
            if (!problem.isEmpty())
                text += u' ' + i18n::tr(QStringLiteral("notice.recovery_copy_damaged"),
                                        {{QStringLiteral("problem"), problem}});
        }
        if (switched) {
            // The list and the open note now come from the copy, which keeps every id.
            _tag_cache.invalidate();
            refresh_notes(current_note_id());
        }
    } catch (...) {
        qCWarning(lc_app).noquote()
            << "Recovering a replaced library failed:" << failure_text(std::current_exception());
        if (text.isEmpty())
            return switched;
    }
    try {
        // A box only as the window closes: a bar would go with it unread.
        // Otherwise nothing here may take the keys from the field typed in.
        if (closing)
            dialogs().warning(this, title, text);
        else if (show_copy)
            _notice->show_notice(text, i18n::tr(QStringLiteral("notice.show_copy")),
                                 std::move(show_copy));
        else
            _notice->show_notice(text);
    } catch (...) {
        qCWarning(lc_app).noquote()
            << "A replaced library could not be told:" << failure_text(std::current_exception());
    }
    return switched;
}
