/*
 * Shows a note's saved revisions in a list beside a read-only view of how each one differs from
 * the current note, and lets the user confirm restoring the selected one. Selecting a row builds
 * the comparison at once when it is short, or through the BackgroundComparison when it is long.
 * The resulting text then goes into the view whole, or slice by slice through the SteppedFill.
 * _shown_kinds holds the kind of each diff line, and _tint_blocks colours the view's blocks from
 * it as text arrives. A new selection and closing the dialog both cancel any pending step first,
 * so a stale result never lands in the view.
 */
#include "history/historydialog.h"

#include "history/unifieddiff.h"
#include "presentation/dialogs.h"
#include "presentation/failure.h"
#include "presentation/i18n.h"
#include "presentation/plaintext.h"
#include "presentation/steppedfill.h"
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

// The splitter starts the diff pane at DIALOG_WIDTH minus this: 820 - 250 = 570 pixels.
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
    // Spaces become underscores to form the translation key, so a reason "manual save" looks up
    // "history.reason.manual_save".
    QString reason = revision.reason();
    reason.replace(u' ', u'_');
    return when + u'\n' + i18n::tr(QStringLiteral("history.reason.") + reason);
}

std::optional<QColor> line_tint(DiffLineKind kind)
{
    // Only added and removed lines are tinted. Headers and unchanged lines get no background, and
    // _tint_blocks uses that to clear a tint left from earlier text.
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
    // With neither side collapsible, a zero-wide handle and the handle disabled, the divider
    // cannot be moved, and the timeline keeps its fixed width.
    splitter->setSizes({TIMELINE_WIDTH, DIALOG_WIDTH - TIMELINE_WIDTH});
    splitter->setCollapsible(0, false);
    splitter->setCollapsible(1, false);
    splitter->setHandleWidth(0);
    splitter->handle(1)->setEnabled(false);
    layout->addWidget(splitter);

    for (const NoteRevision &revision : revisions)
        timeline->addItem(history::revision_row_text(revision));

    _comparison = new history::BackgroundComparison(this);
    connect_guarded(_comparison, &history::BackgroundComparison::finished, this,
                    [this](const DiffText &shown) {
                        // The "opening" placeholder set for a long comparison is cleared once that
                        // comparison ends, whether it finishes or fails.
                        diff->setPlaceholderText(QString());
                        _show_comparison(shown);
                    });
    connect_guarded(_comparison, &history::BackgroundComparison::failed, this,
                    [this](const std::exception_ptr &failure) {
                        diff->setPlaceholderText(QString());
                        std::rethrow_exception(failure);
                    });
    _fill = new SteppedFill(this);
    connect_guarded(_fill, &SteppedFill::slice_added, this,
                    [this](int first, int end) { _tint_blocks(first, end); });
    connect_guarded(_fill, &SteppedFill::failed, this,
                    [](const std::exception_ptr &failure) { std::rethrow_exception(failure); });

    // setCurrentRow emits currentRowChanged, which is already connected, so the first revision's
    // comparison is shown as the dialog is built.
    if (!revisions.isEmpty())
        timeline->setCurrentRow(0);
    else
        diff->setPlainText(i18n::tr(QStringLiteral("history.empty")));
}

void HistoryDialog::set_restorable(bool restorable)
{
    _restorable = restorable;
    // Restore is offered only when the dialog is restorable and a revision is selected.
    restore_button->setEnabled(_restorable && selected_revision_id.has_value());
}

bool HistoryDialog::comparing() const
{
    return _comparison->running() || _fill->running();
}

void HistoryDialog::done(int result)
{
    // Cancelled first, so that neither a worker's result nor a pending slice reaches the dialog
    // once it has closed.
    _stop_comparing();
    QDialog::done(result);
}

void HistoryDialog::_stop_comparing()
{
    _comparison->cancel();
    _fill->cancel();
    diff->setPlaceholderText(QString());
}

void HistoryDialog::_show_revision(int row)
{
    // currentRowChanged gives -1 when the list loses its current row; that value, and any row past
    // the revisions, changes nothing.
    if (row < 0 || row >= revisions.size())
        return;
    const NoteRevision &revision = revisions.at(row);
    selected_revision_id = revision.id();
    restore_button->setEnabled(_restorable);

    // A comparison or fill still under way for an earlier row is cancelled, so its result cannot
    // replace this row's.
    _stop_comparing();
    const history::ComparisonTexts texts{i18n::tr(QStringLiteral("history.selected_revision")),
                                         i18n::tr(QStringLiteral("history.current_note")),
                                         i18n::tr(QStringLiteral("history.no_changes"))};
    // Short comparisons are built here at once. Long ones run in _comparison, which passes a stop
    // flag to revision_comparison.
    if (!history::is_long_comparison(revision, note)) {
        _show_comparison(history::revision_comparison(revision, note, texts));
        return;
    }
    // Nothing of the row shown before stays: Restore acts on this row.
    _shown_kinds.clear();
    diff->setPlainText(QString());
    diff->setPlaceholderText(i18n::tr(QStringLiteral("status.opening")));
    // The revision, the note and the texts are captured by value, so the work reads none of the
    // dialog's members.
    _comparison->start([revision, current = note, texts](const std::atomic<bool> &stop) {
        return history::revision_comparison(revision, current, texts, &stop);
    });
}

void HistoryDialog::_show_comparison(DiffText shown)
{
    // A fill still under way from an earlier result is cancelled before the kinds it tints by are
    // replaced.
    _fill->cancel();
    _shown_kinds = std::move(shown.kinds);
    // Text up to RICH_SLICE goes in whole and is tinted at once. Longer text is cleared and fed in
    // slices, and each slice is tinted through slice_added.
    if (shown.text.size() <= SteppedFill::RICH_SLICE) {
        diff->setPlainText(shown.text);
        _highlight_changes();
        return;
    }
    diff->setPlainText(QString());
    // Each slice is tinted as it goes in.
    _fill->start(diff, shown.text);
}

void HistoryDialog::_highlight_changes()
{
    _tint_blocks(0, diff->document()->blockCount());
}

void HistoryDialog::_tint_blocks(int first, int end)
{
    // A block background covers every line a long diff line wraps onto; a
    // full-width selection tints only the line its cursor is on. The diff's
    // lines hold no line breaks, so block n shows line n.
    QTextDocument *document = diff->document();
    QTextCursor cursor(document);
    // All the format changes are grouped into one edit of the document.
    cursor.beginEditBlock();
    for (QTextBlock block = document->findBlockByNumber(first);
         block.isValid() && block.blockNumber() < end; block = block.next()) {
        const qsizetype line = block.blockNumber();
        // Blocks past the kinds list get no tint. For example, a block 3 of kind Added gets
        // ADDED_LINE_TINT; if block 3 later shows an Unchanged line, it loses that background. A
        // block with neither a background nor a tint is skipped without a write.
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
    return history::compared_text(title, tags, body);
}

void HistoryDialog::_restore()
{
    // Without a selected revision, Restore does nothing.
    if (!selected_revision_id)
        return;
    // Qt's plain question: Yes and No, and no default named, so Qt makes Yes
    // the default as it does for any question.
    const QMessageBox::StandardButton answer =
        dialogs().question(this, i18n::tr(QStringLiteral("history.restore")),
                           i18n::tr(QStringLiteral("history.restore_confirm")),
                           QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton);
    // Yes accepts the dialog, which closes it through done; No leaves it open on the same row.
    if (answer == QMessageBox::Yes)
        accept();
}
