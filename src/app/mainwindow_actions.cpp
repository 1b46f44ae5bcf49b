// MainWindow: the remappable window actions, the menus, the theme and the
// editor appearance.

#include "app/mainwindow.h"
#include "app/previewpane.h"

#include "editing/editor.h"
#include "presentation/theme.h"
#include "settings/fontsize.h"
#include "settings/shortcutcheck.h"
#include "settings/tables.h"

#include <QAction>
#include <QFont>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTextBrowser>

#include <algorithm>

namespace {

using ActionHandler = void (*)(MainWindow &);

// What each remappable action runs, in the order of the shortcut tables.
constexpr settings::Table<ActionHandler, settings::SHORTCUT_LABELS.size()> ACTION_HANDLERS{{
    {QLatin1StringView("new"), [](MainWindow &window) { window.new_note(); }},
    {QLatin1StringView("find"), [](MainWindow &window) { window.search()->setFocus(); }},
    // Refresh stays on: the list shows the saved title at once.
    {QLatin1StringView("save"), [](MainWindow &window) { window.save_current(); }},
    {QLatin1StringView("preview"), [](MainWindow &window) { window.toggle_preview(); }},
    {QLatin1StringView("delete"), [](MainWindow &window) { window.delete_current(); }},
    {QLatin1StringView("pin"), [](MainWindow &window) { window.toggle_pinned(); }},
    {QLatin1StringView("archive"), [](MainWindow &window) { window.toggle_archived(); }},
    {QLatin1StringView("history"), [](MainWindow &window) { window.open_history(); }},
}};

// Compares two ids one character at a time so that the check below can run at compile time. Sizes
// are compared first, so the loop never reads past the shorter view.
constexpr bool same_id(QLatin1StringView left, QLatin1StringView right)
{
    if (left.size() != right.size())
        return false;
    for (qsizetype at = 0; at < left.size(); ++at) {
        if (left.data()[at] != right.data()[at])
            return false;
    }
    return true;
}

// Checks each row of ACTION_HANDLERS against the same row of SHORTCUT_LABELS and
// DEFAULT_SHORTCUTS, and checks that its handler is set. _build_actions pairs the tables by row
// index, so a row out of order would give an action another action's label or shortcut.
constexpr bool every_action_handled()
{
    for (std::size_t row = 0; row < ACTION_HANDLERS.size(); ++row) {
        if (!same_id(ACTION_HANDLERS[row].first, settings::SHORTCUT_LABELS[row].first) ||
            !same_id(ACTION_HANDLERS[row].first, settings::DEFAULT_SHORTCUTS[row].first) ||
            ACTION_HANDLERS[row].second == nullptr)
            return false;
    }
    return true;
}

// A table whose rows disagree stops the build, rather than showing up as a wrong action at run
// time.
static_assert(every_action_handled(),
              "every remappable action needs a handler, in the order of the shortcut tables");

} // namespace

// Makes one QAction per handler row. Each takes its translated label from the row and its shortcut
// from the preferences under the row's id. It uses _note_actions_menu and _add_button, so
// _build_ui must have built them first.
void MainWindow::_build_actions()
{
    // Cleared so that _actions_by_id holds only the actions made by this call.
    _actions_by_id.clear();
    for (std::size_t row = 0; row < ACTION_HANDLERS.size(); ++row) {
        const auto &[id_view, handler] = ACTION_HANDLERS[row];
        const QString id(id_view);
        auto *action = new QAction(i18n::tr(QString(settings::SHORTCUT_LABELS[row].second)), this);
        action->setShortcut(
            QKeySequence::fromString(_preferences.shortcuts.value(id), QKeySequence::PortableText));
        // The row's handler is captured by value and runs on this window when the action is
        // triggered.
        connect_guarded(action, &QAction::triggered, this, [this, run = handler] { run(*this); });
        // An action's shortcut only works once the action is added to a widget; adding it to the
        // window lets the shortcut fire while a child widget has the focus.
        addAction(action);
        _actions_by_id.append({id, action});
    }

    // Text fields take the delete shortcut for editing, so the note menu offers
    // the action itself, with its label and its current shortcut.
    _note_actions_menu->addSeparator();
    // action() searches _actions_by_id, so this must follow the loop. The menu shares the action
    // itself, so a remapped shortcut shows there too.
    _note_actions_menu->addAction(action(QStringLiteral("delete")));

    // The button names the shortcut of the action it shares, also after a remap.
    QAction *new_action = action(QStringLiteral("new"));
    // QAction::changed fires when the shortcut is remapped. Giving _add_button as the context ends
    // the connection when the button is destroyed.
    connect(new_action, &QAction::changed, _add_button, [this] { _update_add_button_tooltip(); });
    _update_add_button_tooltip();

    auto *export_action = new QAction(i18n::tr(QStringLiteral("menu.export_current")), this);
    auto *backup_action = new QAction(i18n::tr(QStringLiteral("menu.backup_all")), this);
    auto *settings_action =
        new QAction(i18n::tr(QStringLiteral("settings.title")) + QStringLiteral(u"\u2026"), this);
    connect_guarded(export_action, &QAction::triggered, this, [this] { export_current(); });
    connect_guarded(backup_action, &QAction::triggered, this, [this] { backup_all(); });
    // The settings shortcut is fixed: it is not among the remappable rows.
    settings_action->setShortcut(QKeySequence(QStringLiteral("Ctrl+,")));
    connect_guarded(settings_action, &QAction::triggered, this, [this] { open_settings(); });

    QMenu *file_menu = menuBar()->addMenu(i18n::tr(QStringLiteral("menu.file")));
    file_menu->addAction(export_action);
    file_menu->addAction(backup_action);
    QMenu *app_menu = menuBar()->addMenu(i18n::tr(QStringLiteral("app.name")));
    app_menu->addAction(settings_action);
}

// The tooltip is the translated label, plus the shortcut in parentheses when one is set. For
// example, the label followed by " (" + shortcut_text(Ctrl+N) + ")"; with no shortcut, the label
// alone.
void MainWindow::_update_add_button_tooltip()
{
    QString tip = i18n::tr(QStringLiteral("action.new"));
    const QKeySequence shortcut = action(QStringLiteral("new"))->shortcut();
    if (!shortcut.isEmpty())
        tip += QStringLiteral(" (") + settings::shortcut_text(shortcut) + QLatin1Char(')');
    _add_button->setToolTip(tip);
}

// A name that is not a known theme is ignored, so the stored preference and the look stay as they
// were. The preview is restyled so that it follows the new palette.
void MainWindow::apply_theme(const QString &name)
{
    if (!theme::theme_names().contains(name))
        return;
    _preferences.theme_name = name;
    theme::apply_palette(name);
    setStyleSheet(theme::stylesheet_for_theme(name));
    _preview->restyle();
}

// A width name missing from EDITOR_WIDTHS is stored as "cozy" and looked up again under that name.
// The font size is clamped, so a size below FONT_SIZE_MIN becomes FONT_SIZE_MIN. The family is
// stored as given.
void MainWindow::apply_editor_appearance(const QString &width, const QString &font_family,
                                         int font_size)
{
    std::optional<int> max_width = settings::table_value(settings::EDITOR_WIDTHS, width);
    _preferences.editor_width_mode = max_width ? width : QStringLiteral("cozy");
    if (!max_width)
        max_width = settings::table_value(settings::EDITOR_WIDTHS, _preferences.editor_width_mode);
    _preferences.editor_font_family = font_family;
    _preferences.editor_font_size =
        std::clamp(font_size, settings::FONT_SIZE_MIN, settings::FONT_SIZE_MAX);

    _editor_content->setMaximumWidth(*max_width);

    QFont font(_preferences.editor_font_family, _preferences.editor_font_size);
    // If the family is not installed, this hint makes Qt fall back to a monospace font.
    font.setStyleHint(QFont::Monospace);
    _body_edit->setFont(font);

    // The same family and size also go into a widget style sheet, because a style sheet's font
    // takes precedence over setFont. The preview receives both the font and the sheet.
    const QString sheet = QStringLiteral("font-family: \"") + _preferences.editor_font_family +
                          QStringLiteral("\"; font-size: ") +
                          QString::number(_preferences.editor_font_size) + QStringLiteral("pt;");
    _body_edit->setStyleSheet(sheet);
    _preview->set_appearance(font, sheet);
}
