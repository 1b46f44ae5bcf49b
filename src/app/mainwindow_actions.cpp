// MainWindow: the remappable window actions, the menus, the theme and the
// editor appearance.

#include "app/mainwindow.h"

#include "app/windowsettings.h"
#include "editing/editor.h"
#include "presentation/theme.h"
#include "settings/tables.h"

#include <QAction>
#include <QFont>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTextBrowser>

#include <algorithm>

void MainWindow::_build_actions()
{
    actions_by_id.clear();
    for (const auto &[id_view, label_key] : settings::SHORTCUT_LABELS) {
        const QString id(id_view);
        auto *action = new QAction(i18n::tr(QString(label_key)), this);
        const QString fallback(
            settings::table_value(settings::DEFAULT_SHORTCUTS, id).value_or(QLatin1StringView()));
        // The window writes shortcuts in portable form; an empty text means none.
        const QString stored =
            settings_text(settings.value(QStringLiteral("keymap/") + id, fallback));
        action->setShortcut(QKeySequence::fromString(stored, QKeySequence::PortableText));
        if (id == QLatin1String("new")) {
            connect(action, &QAction::triggered, this,
                    [this] { _guarded([this] { new_note(); }); });
        } else if (id == QLatin1String("find")) {
            connect(action, &QAction::triggered, search, [this] { search->setFocus(); });
        } else if (id == QLatin1String("save")) {
            connect(action, &QAction::triggered, this,
                    [this] { _guarded([this] { save_current(); }); });
        } else if (id == QLatin1String("preview")) {
            connect(action, &QAction::triggered, this,
                    [this] { _guarded([this] { toggle_preview(); }); });
        } else if (id == QLatin1String("delete")) {
            connect(action, &QAction::triggered, this,
                    [this] { _guarded([this] { delete_current(); }); });
        } else if (id == QLatin1String("pin")) {
            connect(action, &QAction::triggered, this,
                    [this] { _guarded([this] { toggle_pinned(); }); });
        } else if (id == QLatin1String("archive")) {
            connect(action, &QAction::triggered, this,
                    [this] { _guarded([this] { toggle_archived(); }); });
        } else if (id == QLatin1String("history")) {
            connect(action, &QAction::triggered, this,
                    [this] { _guarded([this] { open_history(); }); });
        }
        addAction(action);
        actions_by_id.append({id, action});
    }

    auto *export_action = new QAction(i18n::tr(QStringLiteral("menu.export_current")), this);
    auto *backup_action = new QAction(i18n::tr(QStringLiteral("menu.backup_all")), this);
    auto *settings_action =
        new QAction(i18n::tr(QStringLiteral("settings.title")) + QStringLiteral(u"\u2026"), this);
    connect(export_action, &QAction::triggered, this,
            [this] { _guarded([this] { export_current(); }); });
    connect(backup_action, &QAction::triggered, this,
            [this] { _guarded([this] { backup_all(); }); });
    settings_action->setShortcut(QKeySequence(QStringLiteral("Ctrl+,")));
    connect(settings_action, &QAction::triggered, this,
            [this] { _guarded([this] { open_settings(); }); });

    QMenu *file_menu = menuBar()->addMenu(i18n::tr(QStringLiteral("menu.file")));
    file_menu->addAction(export_action);
    file_menu->addAction(backup_action);
    QMenu *app_menu = menuBar()->addMenu(i18n::tr(QStringLiteral("app.name")));
    app_menu->addAction(settings_action);
}

void MainWindow::apply_theme(const QString &name)
{
    if (!theme::theme_names().contains(name))
        return;
    theme_name = name;
    setStyleSheet(theme::stylesheet_for_theme(name));
    if (!preview->isHidden())
        _update_preview(body_edit->toPlainText());
}

void MainWindow::apply_editor_appearance(const QString &width, const QString &font_family,
                                         int font_size)
{
    const auto max_width = settings::table_value(settings::EDITOR_WIDTHS, width);
    editor_width_mode = max_width ? width : QStringLiteral("cozy");
    editor_font_family = font_family;
    editor_font_size = std::max(9, std::min(28, font_size));

    editor_content->setMaximumWidth(
        settings::table_value(settings::EDITOR_WIDTHS, editor_width_mode).value_or(850));

    QFont font(editor_font_family, editor_font_size);
    font.setStyleHint(QFont::Monospace);
    body_edit->setFont(font);
    preview->setFont(font);

    const QString sheet = QStringLiteral("font-family: \"") + editor_font_family +
                          QStringLiteral("\"; font-size: ") + QString::number(editor_font_size) +
                          QStringLiteral("pt;");
    body_edit->setStyleSheet(sheet);
    preview->setStyleSheet(sheet);
}
