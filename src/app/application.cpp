#include "app/application.h"

#include "app/mainwindow.h"
#include "app/startup.h"
#include "app/windowsettings.h"
#include "presentation/i18n.h"
#include "presentation/resources.h"
#include "store/database.h"
#include "store/version.h"

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QSettings>
#include <QStandardPaths>
#include <QTextStream>

#include <cstdio>
#include <memory>

void configure_application(QApplication &app)
{
    QApplication::setApplicationName(QStringLiteral("Scrivelark"));
    QApplication::setApplicationVersion(QString::fromLatin1(APP_VERSION));
    QApplication::setOrganizationName(QStringLiteral("Scrivelark"));
    i18n::install_configured_language(app);
    QApplication::setStyle(QStringLiteral("Fusion"));

    QIcon icon;
    for (const int size : {16, 32, 64})
        icon.addFile(QStringLiteral(":/icons/%1.png").arg(size), QSize(size, size));
    if (!icon.isNull())
        QApplication::setWindowIcon(icon);
}

namespace {

int start(QApplication &app)
{
    configure_application(app);

    const QString data_folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    ensure_folder(data_folder);
    const QDir data(data_folder);
    move_legacy_database(data_folder);

    QString configured;
    {
        const QSettings settings(QStringLiteral("Scrivelark"), QStringLiteral("Scrivelark"));
        configured = settings_text(settings.value(QStringLiteral("data/database_path"), QString()));
    }
    const QString path =
        resolve_database_path(data.filePath(QString::fromLatin1(DATABASE_FILE_NAME)), configured);

    auto window = std::make_unique<MainWindow>(std::make_unique<NoteRepository>(path));
    window->show();
    return QApplication::exec();
}

} // namespace

int run_application(int argc, char **argv)
{
    try {
        resources::register_resources();
        QApplication app(argc, argv);
        return start(app);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "Scrivelark could not start: %s\n", error.what());
    } catch (...) {
        std::fprintf(stderr, "Scrivelark could not start.\n");
    }
    return 1;
}
