#include "history/historydialog.h"

#include "common/text.h"
#include "history/unifieddiff.h"
#include "presentation/dialogs.h"
#include "presentation/failure.h"
#include "presentation/i18n.h"
#include "presentation/plaintext.h"
#include "store/timestamp.h"

#include <QDateTime>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QSplitter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

constexpr int TIMELINE_WIDTH = 250;
constexpr int DIALOG_WIDTH = 820;
constexpr int DIALOG_HEIGHT = 540;

} // namespace

namespace history {

QString revision_row_text(const NoteRevision &revision)
{
    const std::optional<QDateTime> stamp = parse_time_stamp(revision.created_at());
    // The store writes only valid stamps; a file changed by other means still
    // gets its rows, showing the stamp as it stands.
    const QString when = stamp ? stamp->toLocalTime().toString(QStringLiteral("yyyy-MM-dd  HH:mm"))
                               : revision.created_at();
    QString reason = revision.reason();
    reason.replace(u' ', u'_');
    return when + u'\n' + i18n::tr(QStringLiteral("history.reason.") + reason);
}

std::optional<QColor> line_tint(DiffLineKind kind)
{
    switch (kind) {
    case DiffLineKind::Added:
        return ADDED_LINE_TINT;
    case DiffLineKind::Removed:
        return REMOVED_LINE_TINT;
    case DiffLineKind::FromHeader:
    case DiffLineKind::ToHeader:
    case DiffLineKind::HunkHeader:
    case DiffLineKind::Unchanged:
        break;
    }
    return std::nullopt;
}

} // namespace history

HistoryDialog::HistoryDialog(const Note &current, const QList<NoteRevision> &snapshots,
                             QWidget *parent)
    : QDialog(parent), note(current), revisions(snapshots)
{
    // A bounded prefix: a title of megabytes would be laid out in the title bar.
    setWindowTitle(i18n::tr(QStringLiteral("history.title"),
                            {{"title", elided_text(note.title(), WINDOW_TITLE_CODE_POINTS)}}));
    resize(DIALOG_WIDTH, DIALOG_HEIGHT);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *splitter = new QSplitter(Qt::Horizontal);

    timeline = new QListWidget;
    timeline->setObjectName(QStringLiteral("historyTimeline"));
    timeline->setFixedWidth(TIMELINE_WIDTH);
    // A reason too long for the row is elided, never scrolled sideways.
    timeline->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(timeline, &QListWidget::currentRowChanged, this,
            [this](int row) { guarded(this, [&] { _show_revision(row); }); });

    auto *pane = new QWidget;
    auto *pane_layout = new QVBoxLayout(pane);
    pane_layout->setContentsMargins(12, 12, 12, 12);

    diff = new QTextEdit;
    diff->setReadOnly(true);
    diff->setObjectName(QStringLiteral("historyDiff"));
    pane_layout->addWidget(diff, 1);

    // Made inside the dialog, so that the theme sheet decides whether its
    // buttons carry icons (it gives them none).
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    restore_button = buttons->addButton(i18n::tr(QStringLiteral("history.restore")),
                                        QDialogButtonBox::AcceptRole);
    restore_button->setEnabled(false);
    connect(restore_button, &QPushButton::clicked, this,
            [this] { guarded(this, [&] { _restore(); }); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    pane_layout->addWidget(buttons);

    splitter->addWidget(timeline);
    splitter->addWidget(pane);
    splitter->setSizes({TIMELINE_WIDTH, DIALOG_WIDTH - TIMELINE_WIDTH});
    splitter->setCollapsible(0, false);
    splitter->setCollapsible(1, false);
    splitter->setHandleWidth(0);
    splitter->handle(1)->setEnabled(false);
    layout->addWidget(splitter);

    for (const NoteRevision &revision : revisions)
        timeline->addItem(history::revision_row_text(revision));

    if (!revisions.isEmpty())
        timeline->setCurrentRow(0);
    else
        diff->setPlainText(i18n::tr(QStringLiteral("history.empty")));
}

void HistoryDialog::set_restorable(bool restorable)
{
    _restorable = restorable;
    restore_button->setEnabled(_restorable && selected_revision_id.has_value());
}

void HistoryDialog::_show_revision(int row)
{
    if (row < 0 || row >= revisions.size())
        return;
    const NoteRevision &revision = revisions.at(row);
    selected_revision_id = revision.id();
    restore_button->setEnabled(_restorable);

    const QStringList source =
        text::split_lines(_revision_text(revision.title(), revision.tags(), revision.body()));
    const QStringList current =
        text::split_lines(_revision_text(note.title(), note.tags(), note.body()));
    DiffText shown = unified_diff_with_kinds(source, current,
                                             i18n::tr(QStringLiteral("history.selected_revision")),
                                             i18n::tr(QStringLiteral("history.current_note")));
    if (shown.text.isEmpty())
        shown.text = i18n::tr(QStringLiteral("history.no_changes"));
    _shown_kinds = std::move(shown.kinds);
    diff->setPlainText(shown.text);
    _highlight_changes();
}

void HistoryDialog::_highlight_changes()
{
    // A block background covers every line a long diff line wraps onto; a
    // full-width selection tints only the line its cursor is on. The diff's
    // lines hold no line breaks, so block n shows line n.
    QTextCursor cursor(diff->document());
    cursor.beginEditBlock();
    for (QTextBlock block = diff->document()->begin(); block.isValid(); block = block.next()) {
        const qsizetype line = block.blockNumber();
        const std::optional<QColor> tint =
            line < _shown_kinds.size() ? history::line_tint(_shown_kinds.at(line)) : std::nullopt;
        QTextBlockFormat format = block.blockFormat();
        if (tint)
            format.setBackground(*tint);
        else if (format.hasProperty(QTextFormat::BackgroundBrush))
            format.clearBackground();
        else
            continue;
        cursor.setPosition(block.position());
        cursor.setBlockFormat(format);
    }
    cursor.endEditBlock();
}

QString HistoryDialog::_revision_text(const QString &title, const QString &tags,
                                      const QString &body)
{
    return title + u'\n' + tags + QStringLiteral("\n\n") + body;
}

void HistoryDialog::_restore()
{
    if (!selected_revision_id)
        return;
    // Qt's plain question: Yes and No, and no default named, so Qt makes Yes
    // the default as it does for any question.
    const QMessageBox::StandardButton answer =
        dialogs().question(this, i18n::tr(QStringLiteral("history.restore")),
                           i18n::tr(QStringLiteral("history.restore_confirm")),
                           QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton);
    if (answer == QMessageBox::Yes)
        accept();
}
