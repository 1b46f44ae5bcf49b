// MainWindow: a library file replaced under the window — the library as the
// store last saw it goes to a recovery copy that a box names.

#include "app/mainwindow.h"

#include "app/log.h"
#include "common/errors.h"
#include "presentation/dialogs.h"
#include "settings/databasepath.h"
#include "store/databasefile.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

void MainWindow::_recover_replaced_library() noexcept
{
    const QString title = i18n::tr(QStringLiteral("app.name"));
    QString library;
    try {
        if (!_recovery_copy.isEmpty() || !_repository->replaced())
            return;
        library = QDir::toNativeSeparators(_repository->path());
        const QDateTime now = QDateTime::currentDateTime();
        QString copy = database_file::recovery_copy_path(_repository->path(), now);
        QString problem;
        try {
            problem = _repository->write_recovery_copy(copy);
        } catch (const ScrivelarkError &) {
            // The library's folder may be gone with its file, or refuse writes.
            copy = database_file::recovery_copy_path(
                QDir(settings::default_data_folder())
                    .filePath(QFileInfo(_repository->path()).fileName()),
                now);
            problem = _repository->write_recovery_copy(copy);
        }
        _recovery_copy = copy;
        QString text = i18n::tr(QStringLiteral("dialog.library_replaced"),
                                {{QStringLiteral("path"), library},
                                 {QStringLiteral("copy"), QDir::toNativeSeparators(copy)}});
        if (!problem.isEmpty())
            text +=
                QStringLiteral("\n\n") + i18n::tr(QStringLiteral("dialog.recovery_copy_damaged"),
                                                  {{QStringLiteral("problem"), problem}});
        dialogs().warning(this, title, text);
    } catch (const std::exception &error) {
        try {
            dialogs().critical(this, title,
                               i18n::tr(QStringLiteral("dialog.recovery_copy_failed"),
                                        {{QStringLiteral("path"), library},
                                         {QStringLiteral("error"), failure_text(error)}}));
        } catch (...) {
            // Nothing left to tell it with; the save's own failure still shows.
            try {
                qCWarning(lc_app).noquote()
                    << "Recovery copy failed, unannounced:" << failure_text(error) << "/"
                    << failure_text(std::current_exception());
            } catch (...) {
                // Out of memory: not even the log takes it.
            }
        }
    }
}
