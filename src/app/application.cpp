#include "app/application.h"

#include "app/databaselock.h"
#include "app/datafolder.h"
#include "app/mainwindow.h"
#include "app/searchindexupgrade.h"
#include "app/startup.h"
#include "common/errors.h"
#include "common/fileops.h"
#include "common/folders.h"
#include "presentation/dialogs.h"
#include "presentation/failure.h"
#include "presentation/i18n.h"
#include "presentation/resources.h"
#include "settings/databasepath.h"
#include "settings/preferences.h"
#include "store/database.h"
#include "store/databasefile.h"
#include "store/version.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QSettings>

#include <algorithm>
#include <cstdio>
#include <memory>

#ifdef __GLIBC__
#include <malloc.h>
#endif

// A search of a large library allocates and frees some megabytes per key
// (its matches, SQLite's lists of them). glibc gives such blocks back to the
// system at once and takes them again a page at a time; in a virtual machine
// those page faults took longer than the search. Blocks up to 32 MiB come
// from the heap instead, and up to 128 MiB freed at its top is kept there.
// What a large note leaves behind is given back when it is left
// (MemoryRelease). Where the settings are refused, memory behaves as before.
//
// One heap for every thread: with these thresholds, malloc_trim gives back
// nothing a worker thread's own heap freed at its top (glibc 2.36). Saving a
// long note has SQLite's full-text index hold the note's tokens on the
// saving thread, some 40 MB for a 50 MB note, which stayed there for good.

void configure_memory()
{
#ifdef __GLIBC__
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 128 * 1024 * 1024);
    mallopt(M_ARENA_MAX, 1);
#endif
}

void configure_application(QApplication &app)
{
    configure_memory();
    QApplication::setApplicationName(QStringLiteral("Scrivelark"));
    QApplication::setApplicationVersion(QString::fromLatin1(APP_VERSION));
    QApplication::setOrganizationName(QStringLiteral("Scrivelark"));
    i18n::install_configured_language(
        app, settings::stored_interface_language(
                 QSettings(QStringLiteral("Scrivelark"), QStringLiteral("Scrivelark"))));
    QApplication::setStyle(QStringLiteral("Fusion"));

    QIcon icon;
    for (const int size : {16, 32, 64})
        icon.addFile(QStringLiteral(":/icons/%1.png").arg(size), QSize(size, size));
    if (!icon.isNull())
        QApplication::setWindowIcon(icon);
}

namespace {

void print_line(const QString &text)
{
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
}

// A move cut short (the program ended while it copied) leaves its copy, as
// large as the library, in the folder it moved to: looked for in every folder
// the settings name.
void remove_move_leftovers(const QString &in_use, const QString &configured)
{
    QSettings store(QStringLiteral("Scrivelark"), QStringLiteral("Scrivelark"));
    const QString pending = settings::stored_move_destination(store);
    QStringList folders{settings::default_data_folder(), QFileInfo(in_use).path()};
    if (!configured.isEmpty())
        folders.append(QFileInfo(configured).path());
    folders.append(pending);
    const QStringList done = datafolder::remove_interrupted_moves(folders);
    if (!pending.isEmpty() && (done.contains(pending) || !QFileInfo(pending).isDir())) {
        settings::save_move_destination(store, QString());
        store.sync();
    }
}

int start(QApplication &app, bool show_boxes)
{
    configure_application(app);

    const QString data_folder = settings::default_data_folder();
    make_folders(data_folder);
    move_legacy_database(data_folder);

    const QString configured =
        settings::stored_database_path(
            QSettings(QStringLiteral("Scrivelark"), QStringLiteral("Scrivelark")))
            .value_or(QString());
    const DatabaseChoice choice = choose_database(settings::default_database_path(), configured);

    // A device, a pipe or a file with several names is refused before
    // anything (a lock file) is made beside it.
    try {
        database_file::check_database_path(choice.path);
    } catch (const DatabaseError &error) {
        throw DatabaseError(QStringLiteral("Cannot open the notes database %1: %2")
                                .arg(native(choice.path), error.message()));
    }
    const NoteRepository::Access access = database_access(choice.path);
    QString empty_kept;
    if (access == NoteRepository::Access::ReadWrite) {
        if (!database_lock::acquire(choice.path)) {
            print_line(QStringLiteral("Scrivelark could not start: another Scrivelark is using "
                                      "the database %1")
                           .arg(native(choice.path)));
            if (show_boxes)
                dialogs().warning(nullptr,
                                  i18n::tr(QStringLiteral("startup.already_running_title")),
                                  i18n::tr(QStringLiteral("startup.already_running_message"),
                                           {{QStringLiteral("path"), native(choice.path)}}));
            return 1;
        }
        empty_kept = put_empty_database_aside(choice.path);
        put_stray_companions_aside(choice.path);
    }
    remove_move_leftovers(choice.path, configured);

    std::unique_ptr<NoteRepository> repository;
    try {
        repository = std::make_unique<NoteRepository>(choice.path, access);
    } catch (const DatabaseError &error) {
        // Said from a menu, the reason alone would not say which file it is about.
        throw DatabaseError(QStringLiteral("Cannot open the notes database %1: %2")
                                .arg(native(choice.path), error.message()));
    }
    // The list indexes are made, and searches use the older index until the
    // new one is made, in the background, while the window is in use.
    const bool writable = !repository->read_only();
    const bool make_lists = writable && !repository->list_indexes_complete();
    // Without the wider ones the list waits for them; the narrower ones only
    // make it faster.
    const bool list_waits = writable && !repository->list_indexes_ready();
    const bool upgrade_search = writable && repository->full_text_upgrade_pending();
    // Only the making of the new index is worth a word, not the clearing away of the old.
    const bool search_ready = repository->full_text_index_ready();
    const QStringList foreign_log = repository->foreign_log_aside();
    auto window = std::make_unique<MainWindow>(std::move(repository));
    window->show();
    if (make_lists || upgrade_search) {
        auto *upgrade = new SearchIndexUpgrade(choice.path, window->notice_bar(), make_lists,
                                               list_waits, !search_ready, window.get());
        QObject::connect(upgrade, &SearchIndexUpgrade::lists_done, window.get(),
                         &MainWindow::list_indexes_made);
    }
    if (!empty_kept.isEmpty()) {
        print_line(QStringLiteral("Scrivelark: the database %1 was an empty file; a new library "
                                  "was made in its place and the empty file kept as %2")
                       .arg(native(choice.path), native(empty_kept)));
        if (show_boxes)
            dialogs().warning(window.get(),
                              i18n::tr(QStringLiteral("startup.empty_database_title")),
                              i18n::tr(QStringLiteral("startup.empty_database_message"),
                                       {{QStringLiteral("path"), native(choice.path)},
                                        {QStringLiteral("kept"), native(empty_kept)}}));
    }
    if (!foreign_log.isEmpty()) {
        QStringList kept;
        for (const QString &file : foreign_log)
            kept << native(file);
        print_line(QStringLiteral("Scrivelark: a log of another database beside %1 was not "
                                  "applied; kept as %2")
                       .arg(native(choice.path), kept.join(QStringLiteral(", "))));
        if (show_boxes)
            dialogs().warning(window.get(), i18n::tr(QStringLiteral("startup.foreign_log_title")),
                              i18n::tr(QStringLiteral("startup.foreign_log_message"),
                                       {{QStringLiteral("path"), native(choice.path)},
                                        {QStringLiteral("kept"), kept.join(QLatin1Char('\n'))}}));
    }
    if (!choice.missing.isEmpty()) {
        print_line(QStringLiteral("Scrivelark: the configured database %1 was not found; opened %2 "
                                  "instead")
                       .arg(native(choice.missing), native(choice.path)));
        if (show_boxes)
            dialogs().warning(window.get(),
                              i18n::tr(QStringLiteral("startup.database_missing_title")),
                              i18n::tr(QStringLiteral("startup.database_missing_message"),
                                       {{QStringLiteral("missing"), native(choice.missing)},
                                        {QStringLiteral("opened"), native(choice.path)}}));
    }
    return QApplication::exec();
}

// A program started from a menu has no terminal: the reason goes to stderr
// and, where someone can see it, into a box.
void report_failure(const QString &reason, bool show_boxes)
{
    print_line(QStringLiteral("Scrivelark could not start: ") + reason);
    if (!show_boxes || !QApplication::instance())
        return;
    try {
        dialogs().critical(nullptr, i18n::tr(QStringLiteral("startup.failed_title")), reason);
    } catch (...) {
        // Already on stderr.
    }
}

// Whether a box can be seen: the offscreen and minimal platforms have no screen.
bool display_available()
{
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

} // namespace

int start_application(QApplication &app, bool show_boxes)
{
    struct ReleaseLocks {
        ~ReleaseLocks() { database_lock::release_all(); }
    } release_locks;
    try {
        return start(app, show_boxes);
    } catch (...) {
        report_failure(failure_text(std::current_exception()), show_boxes);
    }
    return 1;
}

int run_application(int argc, char **argv)
{
    try {
        resources::register_resources();
        // Before the application object starts its threads: a thread that
        // has taken a heap of its own keeps it whatever is set later.
        configure_memory();
        QApplication app(argc, argv);
        return start_application(app, display_available());
    } catch (const std::exception &error) {
        std::fprintf(stderr, "Scrivelark could not start: %s\n", error.what());
    } catch (...) {
        std::fprintf(stderr, "Scrivelark could not start.\n");
    }
    return 1;
}
