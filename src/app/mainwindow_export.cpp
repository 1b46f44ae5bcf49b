// MainWindow: Markdown export of the open note and backup of every note.

#include "app/exporttarget.h"
#include "app/mainwindow.h"
#include "presentation/dialogs.h"
#include "presentation/failure.h"

#include "store/exporter.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QSettings>
#include <QStandardPaths>

namespace {

const QString BACKUP_PREFIX = QStringLiteral("Scrivelark Backup ");

// The backup folders inside `folder`, to tell which one a failed backup left.
QSet<QString> backup_folders(const QString &folder)
{
    // Only directories whose names start with the prefix match, and '.' and '..' are left out; a
    // folder that cannot be read gives an empty set.
    const QStringList names = QDir(folder).entryList({BACKUP_PREFIX + QLatin1Char('*')},
                                                     QDir::Dirs | QDir::NoDotAndDotDot);
    return QSet<QString>(names.begin(), names.end());
}

// The candidates go in as the stored export folder, the Documents folder and the home folder; the
// callback tells export_start_folder whether a path is an existing directory.
QString start_folder(const QSettings &settings)
{
    return export_start_folder(settings::stored_export_folder(settings),
                               QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation),
                               QDir::homePath(),
                               [](const QString &folder) { return QFileInfo(folder).isDir(); });
}

void remember_folder(QSettings &settings, const QString &folder)
{
    // Cleaned first, so a chosen "a/b/../c/" is stored as "a/c".
    settings::save_export_folder(settings, QDir::cleanPath(folder));
}

} // namespace

void MainWindow::export_current()
{
    // No note is open, or its edits could not be saved: nothing is exported. Otherwise the note
    // comes back from the store after the save, so the file holds what was just written.
    const std::optional<Note> open = _saved_open_note();
    if (!open)
        return;
    const Note &note = *open;
    const QString caption = i18n::tr(QStringLiteral("dialog.export_note"));
    // The suggested name is the title made safe as a file name, placed in the start folder.
    const QString chosen = dialogs().save_file_name(
        this, caption, QDir(start_folder(_settings)).filePath(safe_filename(note.title())),
        QStringLiteral("Markdown (*.md)"));
    if (chosen.isEmpty())
        return;
    // The path written can differ from the one chosen, when a suffix is added to it.
    const ExportTarget target = export_target(chosen);
    // The file dialog asked about the name as typed, not about this one.
    if (target.suffix_added && QFileInfo::exists(target.path)) {
        const QString question =
            i18n::tr(QStringLiteral("dialog.replace_file"),
                     {{QStringLiteral("path"), QDir::toNativeSeparators(target.path)}});
        if (dialogs().question(this, caption, question, QMessageBox::Yes | QMessageBox::No,
                               QMessageBox::No) != QMessageBox::Yes)
            return;
    }
    try {
        // On failure the warning names the path and the reason, and the folder is not remembered.
        export_note(note, target.path);
    } catch (const std::exception &error) {
        dialogs().warning(this, caption,
                          i18n::tr(QStringLiteral("dialog.export_failed"),
                                   {{QStringLiteral("path"), QDir::toNativeSeparators(target.path)},
                                    {QStringLiteral("error"), failure_text(error)}}));
        return;
    }
    // Remembered only after a successful export, as the folder the next dialog starts in.
    remember_folder(_settings, QFileInfo(target.path).absolutePath());
    update_note_metrics(QStringLiteral("status.exported"));
}

void MainWindow::backup_all()
{
    const QString caption = i18n::tr(QStringLiteral("dialog.choose_backup"));
    // The stored notes are safe to copy even when the open one cannot be
    // written; the status line says why it was not.
    if (!save_current(false) &&
        dialogs().question(this, caption, i18n::tr(QStringLiteral("dialog.backup_unsaved")),
                           QMessageBox::Yes | QMessageBox::Cancel,
                           QMessageBox::Yes) != QMessageBox::Yes)
        return;
    const QString folder = dialogs().existing_directory(this, caption, start_folder(_settings));
    if (folder.isEmpty())
        return;
    // Both views are read and joined, so archived notes are backed up too.
    QList<Note> notes =
        _repository->list(QString(), QStringLiteral("all"), QStringLiteral("modified"), false);
    notes +=
        _repository->list(QString(), QStringLiteral("archived"), QStringLiteral("modified"), false);
    // Taken before writing: the folders present after a failure, less these, are the ones it left.
    const QSet<QString> before = backup_folders(folder);
    QString written;
    try {
        written = backup_markdown(notes, folder);
    } catch (const std::exception &error) {
        QString text = i18n::tr(QStringLiteral("dialog.backup_failed"),
                                {{QStringLiteral("error"), failure_text(error)}});
        // With more than one new folder, which one is named depends on the set's order.
        const QSet<QString> left = backup_folders(folder) - before;
        if (!left.isEmpty()) {
            text += QStringLiteral("\n\n") +
                    i18n::tr(QStringLiteral("dialog.backup_partial"),
                             {{QStringLiteral("folder"),
                               QDir::toNativeSeparators(QDir(folder).filePath(*left.begin()))}});
        }
        dialogs().warning(this, caption, text);
        return;
    }
    // As with export, the folder is stored only once the backup is complete.
    remember_folder(_settings, folder);
    // The count is of the notes listed above; the folder shown is the one backup_markdown
    // returned.
    dialogs().information(
        this, i18n::tr(QStringLiteral("dialog.backup_complete")),
        i18n::tr_plural(QStringLiteral("dialog.backup_result"), notes.size(),
                        {{QStringLiteral("count"), notes.size()},
                         {QStringLiteral("folder"), QDir::toNativeSeparators(written)}}));
}
