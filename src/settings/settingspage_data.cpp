// The Data and About pages: where the database lives, the four data-folder
// and backup requests; name, version and web site.

#include "presentation/i18n.h"
#include "presentation/plaintext.h"
#include "presentation/theme.h"
#include "settings/databasepath.h"
#include "settings/pagecontrols.h"
#include "settings/settingsdialog.h"
#include "settings/switch.h"
#include "store/version.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

QWidget *SettingsDialog::_data_page(const QString &database_path)
{
    auto [page, layout] = _page_heading(i18n::tr(QStringLiteral("settings.data")),
                                        i18n::tr(QStringLiteral("settings.data.description")));

    QLabel *section = settings::plain_label(i18n::tr(QStringLiteral("data.database")));
    // The object name lets the theme's style sheet style this heading.
    section->setObjectName(QStringLiteral("brand"));

    // These labels start empty; set_database_path at the end of the page fills them in.
    database_filename = settings::plain_label(QString());
    database_filename->setTextInteractionFlags(Qt::TextSelectableByMouse);
    database_location = settings::plain_label(QString());
    database_location->setObjectName(QStringLiteral("settingsHint"));
    database_location->setWordWrap(true);
    database_location->setTextInteractionFlags(Qt::TextSelectableByMouse);

    // Each button only emits the dialog signal it is given, through a member-function pointer; the
    // receiver of that signal carries out the request.
    const auto request_button = [this](const char *key, void (SettingsDialog::*request)()) {
        auto *button = new QPushButton(i18n::tr(QString::fromLatin1(key)));
        // The member pointer is captured by value, so each button emits the signal it was made
        // with.
        connect(button, &QPushButton::clicked, this, [this, request] { emit(this->*request)(); });
        return button;
    };
    QPushButton *open_button =
        request_button("data.open_folder", &SettingsDialog::open_data_folder_requested);
    change_location_button =
        request_button("data.change_folder", &SettingsDialog::change_data_folder_requested);
    reset_location_button =
        request_button("data.reset_location", &SettingsDialog::reset_data_folder_requested);
    QPushButton *backup_button =
        request_button("data.backup_markdown", &SettingsDialog::markdown_backup_requested);

    QLabel *warning = settings::plain_label(i18n::tr(QStringLiteral("data.warning")));
    warning->setObjectName(QStringLiteral("settingsHint"));
    warning->setWordWrap(true);

    layout->addWidget(section);
    layout->addWidget(database_filename);
    layout->addWidget(database_location);
    layout->addSpacing(6);
    layout->addWidget(open_button, 0, Qt::AlignLeft);
    layout->addWidget(change_location_button, 0, Qt::AlignLeft);
    layout->addWidget(reset_location_button, 0, Qt::AlignLeft);
    layout->addSpacing(10);
    layout->addWidget(warning);
    layout->addSpacing(22);
    layout->addWidget(backup_button, 0, Qt::AlignLeft);
    layout->addStretch();

    // This has to run after reset_location_button exists, because set_database_path enables or
    // disables it.
    set_database_path(database_path);
    return page;
}

void SettingsDialog::set_database_path(const QString &path)
{
    // The path is kept so that set_database_movable can reapply the reset button's state without
    // being given the path again.
    _database_path = path;
    const QString folder = settings::database_folder(path);
    // The file name is shown on its own line, and the folder appears both as its tool tip and in
    // the wrapped hint below it.
    database_filename->setText(settings::database_file_name(path));
    database_filename->setToolTip(plain_tool_tip(folder));
    database_location->setText(folder);
    // For example, with a movable database at the default path the reset button is disabled,
    // because there is nothing to reset; a library that can't be moved disables it at any path.
    reset_location_button->setEnabled(_database_movable && !settings::is_default_database(path));
}

void SettingsDialog::set_database_movable(bool movable)
{
    _database_movable = movable;
    // The change button follows movable directly, while the reset button is rechecked from the
    // kept path, since it depends on both.
    change_location_button->setEnabled(movable);
    set_database_path(_database_path);
}

QWidget *SettingsDialog::_about_page()
{
    auto [page, layout] = _page_heading(i18n::tr(QStringLiteral("settings.about")),
                                        i18n::tr(QStringLiteral("settings.about.description")));

    QLabel *name = settings::plain_label(i18n::tr(QStringLiteral("app.name")));
    name->setObjectName(QStringLiteral("settingsHeading"));

    QString version = QApplication::applicationVersion();
    // When the application has no version set, the version built into the program is shown
    // instead.
    if (version.isEmpty())
        version = QString::fromLatin1(APP_VERSION);
    QLabel *version_label = settings::plain_label(
        i18n::tr(QStringLiteral("about.version"), {{QStringLiteral("version"), version}}));
    version_label->setObjectName(QStringLiteral("settingsHint"));

    QLabel *summary = settings::plain_label(i18n::tr(QStringLiteral("about.summary")));
    summary->setWordWrap(true);

    _website_label = new QLabel;
    _website_label->setTextFormat(Qt::RichText);
    _website_label->setTextInteractionFlags(Qt::TextBrowserInteraction);
    // The label is rich text whose link opens in the system's browser when clicked.
    _website_label->setOpenExternalLinks(true);
    // Called again by set_theme_name, so the link colour follows a change of theme while the
    // dialog is open.
    _show_website_link();

    layout->addWidget(name);
    layout->addWidget(version_label);
    layout->addSpacing(14);
    layout->addWidget(summary);
    layout->addSpacing(14);
    layout->addWidget(_website_label);
    layout->addStretch();
    return page;
}

void SettingsDialog::_show_website_link()
{
    // The constructor sets this property before any page is built, so the first call already sees
    // the given theme.
    const QString theme = property(THEME_PROPERTY).toString();
    _website_label->setText(settings::about_website_html(
        i18n::tr(QStringLiteral("about.url")), QString::fromLatin1(WEBSITE_URL),
        theme::theme_colour(theme, QString::fromLatin1(theme::LINK_COLOUR))));
}
