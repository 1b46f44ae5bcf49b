// MainWindow: the widget tree, built once, and its signal connections.

#include "app/mainwindow.h"
#include "app/settingsapply.h"

#include "editing/editingkeys.h"
#include "editing/editor.h"
#include "editing/tageditor.h"
#include "editing/tagentry.h"

#include <QAction>
#include <QButtonGroup>
#include <QFont>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QTextBrowser>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

struct ViewButton {
    const char *label_key;
    const char *view;
};

constexpr ViewButton VIEW_BUTTONS[] = {
    {"sidebar.notes", "all"},
    {"sidebar.pinned", "pinned"},
    {"sidebar.archived", "archived"},
};

} // namespace

void MainWindow::_build_ui()
{
    auto *splitter = new QSplitter(Qt::Horizontal);

    auto *sidebar = new QFrame;
    sidebar->setObjectName(QStringLiteral("sidebar"));
    sidebar->setMinimumWidth(190);
    sidebar->setMaximumWidth(360);
    auto *side_layout = new QVBoxLayout(sidebar);
    side_layout->setContentsMargins(18, 18, 14, 16);
    side_layout->setSpacing(12);
    // Never narrower than its content: the brand row and the view buttons
    // need more than 190 pixels in some languages and fonts.
    side_layout->setSizeConstraint(QLayout::SetMinimumSize);

    auto *top = new QHBoxLayout;
    auto *brand = new QLabel(QStringLiteral("SCRIVELARK"));
    brand->setObjectName(QStringLiteral("brand"));
    add_button = new QPushButton(i18n::tr(QStringLiteral("sidebar.new")));
    connect(add_button, &QPushButton::clicked, this, [this] { _guarded([this] { new_note(); }); });
    top->addWidget(brand);
    top->addStretch();
    top->addWidget(add_button);

    search = new QLineEdit;
    search->setObjectName(QStringLiteral("search"));
    search->setPlaceholderText(i18n::tr(QStringLiteral("sidebar.search")));
    search->setClearButtonEnabled(true);
    connect(search, &QLineEdit::textChanged, this,
            [this] { _guarded([this] { refresh_notes(); }); });

    auto *views = new QHBoxLayout;
    views->setSpacing(3);
    view_group = new QButtonGroup(this);
    view_group->setExclusive(true);
    for (const ViewButton &entry : VIEW_BUTTONS) {
        const QString view = QString::fromLatin1(entry.view);
        auto *button = new QPushButton(i18n::tr(QString::fromLatin1(entry.label_key)));
        button->setObjectName(QStringLiteral("viewButton"));
        button->setProperty("viewName", view);
        button->setCheckable(true);
        button->setChecked(view == QLatin1String("all"));
        connect(button, &QPushButton::clicked, this,
                [this, view] { _guarded([this, &view] { set_view(view); }); });
        view_group->addButton(button);
        views->addWidget(button);
    }

    note_list = new QListWidget;
    note_list->setSelectionMode(QAbstractItemView::SingleSelection);
    // Long titles are elided at the list's edge, never scrolled sideways.
    note_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    note_list->setTextElideMode(Qt::ElideRight);
    // Every entry is two lines high; measuring each one makes every rebuild
    // of a long list slow.
    note_list->setUniformItemSizes(true);
    connect(note_list, &QListWidget::currentItemChanged, this,
            [this](QListWidgetItem *current, QListWidgetItem *previous) {
                // Browsing the list with the keys keeps the focus there;
                // a click opens the note for typing.
                const bool browsing =
                    note_list->hasFocus() && QGuiApplication::mouseButtons() == Qt::NoButton;
                _guarded([&] { select_note(current, previous); });
                if (browsing)
                    note_list->setFocus();
            });

    side_layout->addLayout(top);
    side_layout->addWidget(search);
    side_layout->addLayout(views);
    side_layout->addWidget(note_list, 1);

    auto *editor = new QWidget;
    auto *editor_shell_layout = new QHBoxLayout(editor);
    editor_shell_layout->setContentsMargins(0, 0, 0, 0);
    editor_content = new QWidget;
    auto *editor_layout = new QVBoxLayout(editor_content);
    editor_layout->setContentsMargins(24, 23, 24, 14);
    editor_layout->setSpacing(2);
    editor_shell_layout->addWidget(editor_content, 1);
    editor_shell_layout->addStretch(0);

    auto *title_row = new QHBoxLayout;
    title_edit = new QLineEdit;
    title_edit->setObjectName(QStringLiteral("title"));
    title_edit->setPlaceholderText(i18n::tr(QStringLiteral("note.untitled")));
    note_actions_button = new QToolButton;
    note_actions_button->setObjectName(QStringLiteral("noteActionsButton"));
    note_actions_button->setText(QStringLiteral(u"\u22ee"));
    note_actions_button->setFixedWidth(30);
    note_actions_button->setToolTip(i18n::tr(QStringLiteral("note.actions")));
    note_actions_button->setAccessibleName(i18n::tr(QStringLiteral("note.actions")));
    note_actions_button->setFocusPolicy(Qt::NoFocus);
    note_actions_button->setPopupMode(QToolButton::InstantPopup);
    note_actions_menu = new QMenu(note_actions_button);
    pin_menu_action = note_actions_menu->addAction(i18n::tr(QStringLiteral("note.pin")));
    history_menu_action = note_actions_menu->addAction(i18n::tr(QStringLiteral("note.history")));
    note_actions_menu->addSeparator();
    archive_menu_action = note_actions_menu->addAction(i18n::tr(QStringLiteral("note.archive")));
    note_actions_button->setMenu(note_actions_menu);
    // Moved once shown, where Qt put it first.
    connect(note_actions_menu, &QMenu::aboutToShow, this, [this] {
        QTimer::singleShot(0, this,
                           [this] { _guarded([this] { _position_note_actions_menu(); }); });
    });
    connect(pin_menu_action, &QAction::triggered, this,
            [this] { _guarded([this] { toggle_pinned(); }); });
    connect(history_menu_action, &QAction::triggered, this,
            [this] { _guarded([this] { open_history(); }); });
    connect(archive_menu_action, &QAction::triggered, this,
            [this] { _guarded([this] { toggle_archived(); }); });
    title_row->addWidget(title_edit, 1);
    title_row->addWidget(note_actions_button);

    tags_edit = new TagEditor;
    connect(tags_edit, &TagEditor::tag_clicked, this,
            [this](const QString &tag) { _guarded([&] { search_tag(tag); }); });

    body_edit = new MarkdownTextEdit;
    body_edit->setObjectName(QStringLiteral("body"));
    body_edit->setPlaceholderText(i18n::tr(QStringLiteral("note.start_writing")));
    body_edit->setAcceptRichText(false);
    body_edit->set_auto_pair_enabled(_preferences.auto_pair_enabled);
    body_edit->configure_spellcheck(_preferences.spellcheck_language,
                                    personal_word_list_path(_preferences.spellcheck_language));
    connect(body_edit, &MarkdownTextEdit::tag_clicked, this,
            [this](const QString &tag) { _guarded([&] { search_tag(tag); }); });
    connect(body_edit, &MarkdownTextEdit::note_link_clicked, this,
            [this](const QString &title) { _guarded([&] { open_note_link(title); }); });

    QFont editor_font(_preferences.editor_font_family, _preferences.editor_font_size);
    editor_font.setStyleHint(QFont::Monospace);
    body_edit->setFont(editor_font);

    preview = new QTextBrowser;
    preview->setObjectName(QStringLiteral("preview"));
    preview->setOpenExternalLinks(false);
    // A link the window ignores must not navigate the preview away.
    preview->setOpenLinks(false);
    connect(preview, &QTextBrowser::anchorClicked, this,
            [this](const QUrl &url) { _guarded([&] { open_preview_link(url); }); });
    preview->hide();
    preview->setFont(editor_font);

    _backlinks_expanded = true;
    backlinks_panel = new QFrame;
    backlinks_panel->setObjectName(QStringLiteral("backlinksPanel"));
    auto *backlinks_layout = new QVBoxLayout(backlinks_panel);
    backlinks_layout->setContentsMargins(0, 0, 0, 0);
    backlinks_layout->setSpacing(1);
    _backlinks_count = 0;
    backlinks_toggle = new QPushButton;
    backlinks_toggle->setObjectName(QStringLiteral("backlinksToggle"));
    backlinks_toggle->hide();
    backlinks_toggle->setCursor(Qt::PointingHandCursor);
    connect(backlinks_toggle, &QPushButton::clicked, this,
            [this] { _guarded([this] { toggle_backlinks(); }); });
    backlinks_content = new QWidget;
    backlinks_content_layout = new QVBoxLayout(backlinks_content);
    backlinks_content_layout->setContentsMargins(0, 0, 0, 0);
    backlinks_content_layout->setSpacing(0);
    backlinks_scroll = new QScrollArea;
    backlinks_scroll->setObjectName(QStringLiteral("backlinksScroll"));
    backlinks_scroll->setWidgetResizable(true);
    backlinks_scroll->setFrameShape(QFrame::NoFrame);
    backlinks_scroll->setMaximumHeight(180);
    backlinks_scroll->setWidget(backlinks_content);
    backlinks_layout->addWidget(backlinks_scroll);
    backlinks_panel->hide();

    status = new QLabel(i18n::tr(QStringLiteral("status.saved")));
    status->setObjectName(QStringLiteral("status"));
    // Its text holds error messages and titles: never rich text.
    status->setTextFormat(Qt::PlainText);
    auto *note_footer = new QFrame;
    note_footer->setObjectName(QStringLiteral("noteFooter"));
    auto *note_footer_layout = new QHBoxLayout(note_footer);
    note_footer_layout->setContentsMargins(0, 4, 0, 0);
    note_footer_layout->setSpacing(8);
    note_footer_layout->addWidget(backlinks_toggle);
    note_footer_layout->addStretch();
    note_footer_layout->addWidget(status);

    connect(title_edit, &QLineEdit::textChanged, this,
            [this] { _guarded([this] { schedule_save(); }); });
    connect(tags_edit, &TagEditor::textChanged, this,
            [this] { _guarded([this] { schedule_save(); }); });
    connect(body_edit, &QTextEdit::textChanged, this,
            [this] { _guarded([this] { schedule_save(); }); });

    editor_layout->addLayout(title_row);
    editor_layout->addWidget(tags_edit);
    editor_layout->addWidget(body_edit, 1);
    editor_layout->addWidget(preview, 1);
    editor_layout->addWidget(backlinks_panel);
    editor_layout->addSpacing(7);
    editor_layout->addWidget(note_footer);

    // Their editing keys (Ctrl+Backspace deletes a word) win over the
    // window's shortcuts while they have the focus.
    for (QObject *field :
         {static_cast<QObject *>(search), static_cast<QObject *>(title_edit),
          static_cast<QObject *>(tags_edit->entry), static_cast<QObject *>(body_edit)})
        editing::EditingKeyClaim::install(field);

    setTabOrder(title_edit, tags_edit->entry);
    setTabOrder(tags_edit->entry, body_edit);

    apply_editor_appearance(_preferences.editor_width_mode, _preferences.editor_font_family,
                            _preferences.editor_font_size);

    splitter->addWidget(sidebar);
    splitter->addWidget(editor);
    splitter->setSizes({200, 620});
    splitter->setCollapsible(0, false);
    splitter->setCollapsible(1, false);
    setCentralWidget(splitter);
}
