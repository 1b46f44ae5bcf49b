#pragma once

#include "history/revisioncomparison.h"
#include "history/unifieddiff.h"
#include "store/note.h"

#include <QColor>
#include <QDialog>
#include <QList>
#include <QString>

#include <optional>

class QListWidget;
class QPushButton;
class QTextEdit;
class SteppedFill;

namespace history {

// The two lines of a revision's row: its local date and time
// ("yyyy-MM-dd  HH:mm") and the translated reason. A time stamp that cannot be
// read is shown as stored.
QString revision_row_text(const NoteRevision &revision);

// The tint of a line of the diff view by its kind: added lines green, removed
// lines red, headers and unchanged lines none.
std::optional<QColor> line_tint(DiffLineKind kind);

inline const QColor ADDED_LINE_TINT{45, 115, 70, 105};
inline const QColor REMOVED_LINE_TINT{135, 55, 55, 105};

} // namespace history

// Browse immutable snapshots without changing the open note until Restore.
// Lists the revisions as given, shows the unified diff from the chosen one to
// the note, and after a confirmed Restore is accepted with the chosen id in
// selected_revision_id; the caller does the restoring. Long texts are
// compared beside the window and put into the view in steps, so the dialog
// answers meanwhile; the view shows nothing of an earlier row until then.
class HistoryDialog : public QDialog {
    Q_OBJECT
public:
    HistoryDialog(const Note &note, const QList<NoteRevision> &revisions,
                  QWidget *parent = nullptr);

    // Shows the comparison for the revision at `row`; other rows are ignored.
    void _show_revision(int row);
    // Tint complete added/removed lines while preserving selectable text.
    void _highlight_changes();
    // The compared text: title, line feed, tags, two line feeds, body.
    static QString _revision_text(const QString &title, const QString &tags, const QString &body);
    // Asks for confirmation and accepts the dialog when the answer is Yes.
    void _restore();
    // Whether Restore can be pressed once a revision is chosen; a library
    // that takes no writes shows revisions only.
    void set_restorable(bool restorable);
    // Whether the chosen row's comparison is still being computed or put
    // into the view.
    bool comparing() const;
    // Ends what the chosen row's comparison still has to do.
    void done(int result) override;

    const Note note;
    const QList<NoteRevision> revisions;
    std::optional<qint64> selected_revision_id;
    QListWidget *timeline = nullptr;
    QTextEdit *diff = nullptr;
    QPushButton *restore_button = nullptr;

private:
    // Puts `shown` into the view: at once when short, else in steps.
    void _show_comparison(DiffText shown);
    // Tints the blocks from `first` up to, not including, `end`.
    void _tint_blocks(int first, int end);
    void _stop_comparing();

    // The kind of each line shown in `diff`; empty when it shows no diff.
    QList<DiffLineKind> _shown_kinds;
    history::BackgroundComparison *_comparison = nullptr;
    SteppedFill *_fill = nullptr;
    bool _restorable = true;
};
