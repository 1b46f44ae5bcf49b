// MainWindow: the widget tree, built once, and its signal connections.

#include "app/mainwindow.h"

#include "app/memoryrelease.h"
#include "app/notelistview.h"
#include "app/noticebar.h"
#include "app/previewpane.h"
#include "app/settingsapply.h"

#include "editing/editingkeys.h"
#include "editing/editor.h"
#include "editing/tageditor.h"
#include "editing/tagentry.h"
#include "presentation/dialogs.h"

#include <QAction>
#include <QButtonGroup>
#include <QFont>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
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

// Note ids beyond which a note's backlinks are looked up beside the window.
// Below, the lookup costs less than the second layout of the editor column
// that an answer arriving after the first paint brings.
constexpr qint64 BACKLINKS_OFF_THREAD_FROM = 200000;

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
    _add_button = new QPushButton(i18n::tr(QStringLiteral("sidebar.new")));
    connect_guarded(_add_button, &QPushButton::clicked, this, [this] { new_note(); });
    top->addWidget(brand);
    top->addStretch();
    top->addWidget(_add_button);

    _search = new QLineEdit;
    _search->setObjectName(QStringLiteral("search"));
    _search->setPlaceholderText(i18n::tr(QStringLiteral("sidebar.search")));
    _search->setClearButtonEnabled(true);
    // A list that could not take in the edits still shows the store as it is.
    // A long note's write under way is not waited for at every key: its end
    // updates the note's row, as it would have without a search.
    connect_guarded(_search, &QLineEdit::textChanged, this, [this] {
        if (!_session->saving_in_background() && !_session->writing_flag_in_background())
            _save_before_listing();
        // Back from a search, the whole list shows where the open note is.
        if (_search->text().isEmpty() && current_note_id())
            refresh_notes(current_note_id());
        else
            refresh_notes();
    });

    auto *views = new QHBoxLayout;
    views->setSpacing(3);
    _view_group = new QButtonGroup(this);
    _view_group->setExclusive(true);
    for (const ViewButton &entry : VIEW_BUTTONS) {
        const QString view = QString::fromLatin1(entry.view);
        auto *button = new QPushButton(i18n::tr(QString::fromLatin1(entry.label_key)));
        button->setObjectName(QStringLiteral("viewButton"));
        button->setProperty("viewName", view);
        button->setCheckable(true);
        button->setChecked(view == QLatin1String("all"));
        connect_guarded(button, &QPushButton::clicked, this, [this, view] { set_view(view); });
        _view_group->addButton(button);
        views->addWidget(button);
    }

    _note_list = new NoteListView;
    _note_list->setSelectionMode(QAbstractItemView::SingleSelection);
    // Long titles are elided at the list's edge, never scrolled sideways.
    _note_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _note_list->setTextElideMode(Qt::ElideRight);
    _note_list->setModel(_note_model);
    connect_guarded(
        _note_model, &QAbstractItemModel::rowsInserted, this,
        [this](const QModelIndex &, int first, int last) { _mark_open_note_among(first, last); });
    // As after a rebuild: the open note current when it is listed.
    connect_guarded(_note_model, &NoteListModel::filled_later, this, [this] {
        const std::optional<qint64> open = current_note_id();
        _set_list_row_quietly(open ? _note_model->row_of(*open) : -1);
    });
    connect(_note_list->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current, const QModelIndex &previous) {
                // The focus entering a list without a current row makes its
                // top row current: the user chose nothing.
                if (_list_quiet || _note_list->taking_focus())
                    return;
                // Browsing the list with the keys keeps the focus there;
                // a click opens the note for typing.
                const bool browsing =
                    _note_list->hasFocus() && QGuiApplication::mouseButtons() == Qt::NoButton;
                _guarded([&] { select_note(current, previous); });
                // The row opened is the row shown selected: the focus entering
                // the list makes a row current without selecting it.
                const int row = _note_list->currentRow();
                if (row >= 0 && current_note_id() &&
                    _note_list->note_id(row) == *current_note_id() &&
                    !_note_list->selectionModel()->isRowSelected(row))
                    _set_list_row_quietly(row);
                if (browsing)
                    _note_list->setFocus();
            });

    side_layout->addLayout(top);
    side_layout->addWidget(_search);
    side_layout->addLayout(views);
    side_layout->addWidget(_note_list, 1);

    auto *editor = new QWidget;
    auto *editor_shell_layout = new QHBoxLayout(editor);
    editor_shell_layout->setContentsMargins(0, 0, 0, 0);
    _editor_content = new QWidget;
    auto *editor_layout = new QVBoxLayout(_editor_content);
    editor_layout->setContentsMargins(24, 23, 24, 14);
    editor_layout->setSpacing(2);
    editor_shell_layout->addWidget(_editor_content, 1);
    editor_shell_layout->addStretch(0);

    auto *title_row = new QHBoxLayout;
    _title_edit = new QLineEdit;
    _title_edit->setObjectName(QStringLiteral("title"));
    _title_edit->setPlaceholderText(i18n::tr(QStringLiteral("note.untitled")));
    _note_actions_button = new QToolButton;
    _note_actions_button->setObjectName(QStringLiteral("noteActionsButton"));
    _note_actions_button->setText(QStringLiteral(u"\u22ee"));
    _note_actions_button->setFixedWidth(30);
    _note_actions_button->setToolTip(i18n::tr(QStringLiteral("note.actions")));
    _note_actions_button->setAccessibleName(i18n::tr(QStringLiteral("note.actions")));
    _note_actions_button->setFocusPolicy(Qt::NoFocus);
    _note_actions_button->setPopupMode(QToolButton::InstantPopup);
    _note_actions_menu = new QMenu(_note_actions_button);
    _pin_menu_action = _note_actions_menu->addAction(i18n::tr(QStringLiteral("note.pin")));
    _history_menu_action = _note_actions_menu->addAction(i18n::tr(QStringLiteral("note.history")));
    _note_actions_menu->addSeparator();
    _archive_menu_action = _note_actions_menu->addAction(i18n::tr(QStringLiteral("note.archive")));
    _note_actions_button->setMenu(_note_actions_menu);
    // Moved once shown, where Qt put it first.
    connect(_note_actions_menu, &QMenu::aboutToShow, this, [this] {
        QTimer::singleShot(0, this,
                           [this] { _guarded([this] { _position_note_actions_menu(); }); });
    });
    connect_guarded(_pin_menu_action, &QAction::triggered, this, [this] { toggle_pinned(); });
    connect_guarded(_history_menu_action, &QAction::triggered, this, [this] { open_history(); });
    connect_guarded(_archive_menu_action, &QAction::triggered, this, [this] { toggle_archived(); });
    title_row->addWidget(_title_edit, 1);
    title_row->addWidget(_note_actions_button);

    _tags_edit = new TagEditor;
    connect_guarded(_tags_edit, &TagEditor::tag_clicked, this,
                    [this](const QString &tag) { search_tag(tag); });

    _body_edit = new MarkdownTextEdit;
    _body_edit->setObjectName(QStringLiteral("body"));
    _body_edit->setPlaceholderText(i18n::tr(QStringLiteral("note.start_writing")));
    _body_edit->set_auto_pair_enabled(_preferences.auto_pair_enabled);
    _body_edit->configure_spellcheck(_preferences.spellcheck_language,
                                     personal_word_list_path(_preferences.spellcheck_language));
    connect_guarded(_body_edit, &MarkdownTextEdit::tag_clicked, this,
                    [this](const QString &tag) { search_tag(tag); });
    connect_guarded(_body_edit, &MarkdownTextEdit::personal_word_list_failed, this,
                    [this](const QString &message) {
                        dialogs().warning(this, i18n::tr(QStringLiteral("app.name")),
                                          i18n::tr(QStringLiteral("spellcheck.personal_failed"),
                                                   {{QStringLiteral("error"), message}}));
                    });
    connect_guarded(_body_edit, &MarkdownTextEdit::note_link_clicked, this,
                    [this](const QString &title) { open_note_link(title); });

    QFont editor_font(_preferences.editor_font_family, _preferences.editor_font_size);
    editor_font.setStyleHint(QFont::Monospace);
    _body_edit->setFont(editor_font);

    _preview = new PreviewPane([this]() -> NoteRepository & { return *_repository; },
                               [this] { return _body_edit->note_text(); },
                               [this] { return _preferences.theme_name; }, this);
    connect_guarded(_preview, &PreviewPane::link_clicked, this,
                    [this](const QUrl &url) { open_preview_link(url); });
    _preview->view()->setFont(editor_font);

    _memory_release = new MemoryRelease(this);
    _backlinks = new BacklinksPanel([this]() -> NoteRepository & { return *_repository; },
                                    [this] { return current_note_id(); },
                                    [this] { return _preferences.search_archived; }, this);
    connect_guarded(_backlinks, &BacklinksPanel::backlink_clicked, this,
                    [this](qint64 note_id) { open_backlink(note_id); });
    // In a large library the lookup costs as much as drawing the opened note,
    // or more: the two run side by side.
    _backlinks->set_off_thread(
        [this] { return _repository->highest_note_id() > BACKLINKS_OFF_THREAD_FROM; });

    _status = new StatusLabel(i18n::tr(QStringLiteral("status.saved")));
    _status->setObjectName(QStringLiteral("status"));
    // Squeezed against the backlinks heading, its count and the word count
    // would read as one number: a gap of its own keeps them apart.
    _status->setContentsMargins(16, 0, 0, 0);
    auto *note_footer = new QFrame;
    note_footer->setObjectName(QStringLiteral("noteFooter"));
    auto *note_footer_layout = new QHBoxLayout(note_footer);
    note_footer_layout->setContentsMargins(0, 4, 0, 0);
    note_footer_layout->setSpacing(8);
    note_footer_layout->addWidget(_backlinks->toggle_button());
    note_footer_layout->addStretch();
    note_footer_layout->addWidget(_status);

    connect_guarded(_title_edit, &QLineEdit::textChanged, this, [this] {
        _session->mark_title_edited();
        schedule_save();
    });
    connect_guarded(_tags_edit, &TagEditor::textChanged, this, [this] { schedule_save(); });
    connect_guarded(_body_edit, &QPlainTextEdit::textChanged, this, [this] { schedule_save(); });

    _notice = new NoticeBar;
    editor_layout->addWidget(_notice);
    editor_layout->addSpacing(4);
    editor_layout->addLayout(title_row);
    editor_layout->addWidget(_tags_edit);
    editor_layout->addWidget(_body_edit, 1);
    editor_layout->addWidget(_preview->view(), 1);
    editor_layout->addWidget(_backlinks->panel());
    editor_layout->addSpacing(7);
    editor_layout->addWidget(note_footer);

    // Their editing keys (Ctrl+Backspace deletes a word) win over the
    // window's shortcuts while they have the focus.
    for (QObject *field :
         {static_cast<QObject *>(_search), static_cast<QObject *>(_title_edit),
          static_cast<QObject *>(_tags_edit->entry), static_cast<QObject *>(_body_edit)})
        editing::EditingKeyClaim::install(field);

    setTabOrder(_title_edit, _tags_edit->entry);
    setTabOrder(_tags_edit->entry, _body_edit);

    apply_editor_appearance(_preferences.editor_width_mode, _preferences.editor_font_family,
                            _preferences.editor_font_size);

    splitter->addWidget(sidebar);
    splitter->addWidget(editor);
    splitter->setSizes({200, 620});
    splitter->setCollapsible(0, false);
    splitter->setCollapsible(1, false);
    setCentralWidget(splitter);
}
