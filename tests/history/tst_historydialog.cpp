/*
 * Tests HistoryDialog, which lists a note's revisions in a timeline and shows the chosen
 * revision's tinted unified diff against the current note; it also tests the free functions the
 * dialog builds on (row text, line tint, revision_comparison). Choosing a row sets
 * selected_revision_id and fills the diff view. Long texts are compared by a BackgroundComparison
 * while the dialog stays usable and are put into the view in slices. A newer choice overtakes an
 * older one, and closing or restoring drops any pending work. Restore asks a Yes/No question and
 * accepts on Yes. Failures in the dialog's slots are shown as warnings over the dialog, and
 * ScriptedDialogs records these calls and answers them in order.
 */
#include "history/historydialog.h"
#include "history/revisioncomparison.h"
#include "presentation/i18n.h"
#include "presentation/plaintext.h"
#include "presentation/steppedfill.h"
#include "support/scripteddialogs.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QDialogButtonBox>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSplitter>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextLayout>
#include <QTimer>
#include <QtTest>

#include <memory>
#include <stdexcept>

using test_support::ScriptedDialogs;
using Tints = QList<QPair<QString, QColor>>;
// Lets Note and NoteRevision serve as QTest data columns read back with QFETCH.
Q_DECLARE_METATYPE(Note)
Q_DECLARE_METATYPE(NoteRevision)

namespace {

// The note's id and both stamps are fixed, so rows built from these helpers differ only in title,
// tags and body, the parts a comparison looks at.
Note note_of(const QString &title, const QString &tags, const QString &body)
{
    return Note(1, title, tags, body, "2024-01-01T00:00:00+00:00", "2024-03-01T00:00:00+00:00", 0,
                0);
}

NoteRevision revision_of(qint64 id, const QString &title, const QString &tags, const QString &body,
                         const QString &created_at = "2024-02-01T10:00:00+00:00",
                         const QString &reason = "autosave")
{
    return NoteRevision(id, 1, title, tags, body, created_at, reason);
}

// The lines of the view that carry a tint, with their colours.
Tints tinted_lines(const HistoryDialog &dialog)
{
    Tints tints;
    for (QTextBlock block = dialog.diff->document()->begin(); block.isValid();
         block = block.next()) {
        // Untinted blocks carry Qt::NoBrush. Only blocks with a real background are listed, in
        // document order.
        const QBrush background = block.blockFormat().background();
        if (background.style() != Qt::NoBrush)
            tints.append({block.text(), background.color()});
    }
    return tints;
}

QStringList row_texts(const HistoryDialog &dialog)
{
    QStringList rows;
    for (int i = 0; i < dialog.timeline->count(); ++i)
        rows << dialog.timeline->item(i)->text();
    return rows;
}

// The exact colours, alpha included, that line_tint must return for added and removed lines; every
// other kind gets no tint.
const QColor GREEN(45, 115, 70, 105);
const QColor RED(135, 55, 55, 105);

// What the view shows for `revision`, with its tints, worked out directly.
QPair<QString, Tints> direct_view(const NoteRevision &revision, const Note &note)
{
    // Uses the same translated labels for headers and "no changes" that the dialog uses. Then each
    // line is paired with its tint by index, because kinds holds one entry per newline-separated
    // line of text.
    const DiffText shown = history::revision_comparison(revision, note,
                                                        {i18n::tr("history.selected_revision"),
                                                         i18n::tr("history.current_note"),
                                                         i18n::tr("history.no_changes")});
    Tints tints;
    const QStringList lines = shown.text.split(u'\n');
    for (qsizetype i = 0; i < shown.kinds.size(); ++i) {
        if (const std::optional<QColor> tint = history::line_tint(shown.kinds[i]))
            tints.append({lines[i], *tint});
    }
    return {shown.text, tints};
}

// The numbered lines of a body of about `units` UTF-16 units.
QString numbered_lines(qsizetype units)
{
    // Appends whole numbered lines until the size reaches `units`, so the result can go past it by
    // up to one line; a `units` of 0 gives an empty body.
    QString body;
    for (int line = 0; body.size() < units; ++line)
        body += QStringLiteral("line %1 of a long note\n").arg(line);
    return body;
}

// A question that fails as it is asked, with a standard exception (kind 0)
// or with a value of no exception class.
class FailingQuestion : public ScriptedDialogs {
public:
    explicit FailingQuestion(int kind) : _kind(kind) {}
    QMessageBox::StandardButton question(QWidget *, const QString &, const QString &,
                                         QMessageBox::StandardButtons,
                                         QMessageBox::StandardButton) override
    {
        // Kind 0 throws a std::runtime_error. Any other kind throws the int itself, so the
        // dialog's catch-all path must report it with a generic text.
        if (_kind == 0)
            throw std::runtime_error("question failed");
        throw _kind;
    }

private:
    int _kind;
};

} // namespace

class TestHistoryDialog : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();

    void row_text_data();
    void row_text();
    void line_tint_data();
    void line_tint();

    void empty_history();
    void opens_on_the_first_revision();
    void comparison_data();
    void comparison();
    void other_rows();
    void layout();
    void wrapped_lines_are_tinted_whole();
    void comparison_beside_the_window_data();
    void comparison_beside_the_window();

    void restore_answered_no_then_yes();
    void restore_asks_a_question_box();
    void failing_restore_is_reported_data();
    void failing_restore_is_reported();
    void long_title_is_cut_in_the_window_title();

private:
    std::unique_ptr<i18n::DictionaryTranslator> _translator;
};

void TestHistoryDialog::initTestCase()
{
    _translator = std::make_unique<i18n::DictionaryTranslator>("en");
    QCoreApplication::installTranslator(_translator.get());
}

void TestHistoryDialog::row_text_data()
{
    QTest::addColumn<QString>("created_at");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("row");
    // The tests run at UTC+1 all year.
    QTest::newRow("date rolls over, seconds dropped") << "2024-03-10T23:59:59+00:00"
                                                      << "autosave"
                                                      << "2024-03-11  00:59\nAutomatic checkpoint";
    QTest::newRow("first edit") << "2024-07-01T08:05:00+00:00"
                                << "first edit"
                                << "2024-07-01  09:05\nBefore first edit";
    QTest::newRow("before restore") << "2024-07-01T08:05:00+00:00"
                                    << "before restore"
                                    << "2024-07-01  09:05\nBefore restore";
    QTest::newRow("manual") << "2024-07-01T08:05:00+00:00"
                            << "manual"
                            << "2024-07-01  09:05\nManual checkpoint";
    // A reason with no translation shows its lookup key: the reason is appended to
    // "history.reason." with its blank turned into an underscore.
    QTest::newRow("unknown reason shows its key")
        << "2024-07-01T08:05:00+00:00"
        << "imported now"
        << "2024-07-01  09:05\nhistory.reason.imported_now";
    // A stamp that does not parse is shown exactly as stored.
    QTest::newRow("unreadable stamp shown as stored") << "last tuesday"
                                                      << "autosave"
                                                      << "last tuesday\nAutomatic checkpoint";
}

void TestHistoryDialog::row_text()
{
    QFETCH(QString, created_at);
    QFETCH(QString, reason);
    QFETCH(QString, row);
    QCOMPARE(history::revision_row_text(revision_of(1, "t", "", "", created_at, reason)), row);
}

void TestHistoryDialog::line_tint_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QColor>("tint");
    QTest::newRow("added") << int(DiffLineKind::Added) << GREEN;
    QTest::newRow("removed") << int(DiffLineKind::Removed) << RED;
    QTest::newRow("from header") << int(DiffLineKind::FromHeader) << QColor();
    QTest::newRow("to header") << int(DiffLineKind::ToHeader) << QColor();
    QTest::newRow("hunk header") << int(DiffLineKind::HunkHeader) << QColor();
    QTest::newRow("unchanged") << int(DiffLineKind::Unchanged) << QColor();
}

void TestHistoryDialog::line_tint()
{
    QFETCH(int, kind);
    QFETCH(QColor, tint);
    // line_tint gives an empty optional for headers and unchanged lines; value_or turns that into
    // an invalid QColor to match those rows.
    QCOMPARE(history::line_tint(DiffLineKind(kind)).value_or(QColor()), tint);
}

void TestHistoryDialog::empty_history()
{
    // With no revisions, the view shows the empty-history text, restore is disabled and nothing is
    // tinted.
    HistoryDialog dialog(note_of("Plans", "", "body"), {});
    QCOMPARE(dialog.windowTitle(), QString::fromUtf8("History — Plans"));
    QCOMPARE(dialog.timeline->count(), 0);
    QCOMPARE(dialog.diff->toPlainText(), i18n::tr("history.empty"));
    QVERIFY(!dialog.restore_button->isEnabled());
    QVERIFY(tinted_lines(dialog).isEmpty());

    // The zero timer runs the click inside exec's event loop. The 5000 ms watchdog ends the loop
    // with -1 if the click never closes the dialog, so a failure shows up as a wrong result
    // instead of a hang.
    QTimer::singleShot(0, &dialog, [&dialog] {
        auto *buttons = dialog.findChild<QDialogButtonBox *>();
        buttons->button(QDialogButtonBox::Close)->click();
    });
    QTimer::singleShot(5000, &dialog, [&dialog] { dialog.done(-1); }); // watchdog
    QCOMPARE(dialog.exec(), int(QDialog::Rejected));
    // Closing without restoring leaves selected_revision_id empty.
    QVERIFY(!dialog.selected_revision_id.has_value());
}

void TestHistoryDialog::opens_on_the_first_revision()
{
    // Oldest first on purpose: the rows keep the order given.
    const QList<NoteRevision> revisions = {
        revision_of(4, "Monday", "work", "hello", "2024-02-01T10:00:00+00:00", "first edit"),
        revision_of(9, "Tuesday", "work", "hello", "2024-02-02T10:00:00+00:00", "autosave"),
    };
    HistoryDialog dialog(note_of("Tuesday", "work", "hello"), revisions);
    QCOMPARE(row_texts(dialog), QStringList({"2024-02-01  11:00\nBefore first edit",
                                             "2024-02-02  11:00\nAutomatic checkpoint"}));
    // Row 0 is chosen at construction, whatever the order of the list. Revision 9 matches the
    // note, so choosing it shows the no-changes text without tints, and restore stays enabled.
    QCOMPARE(dialog.timeline->currentRow(), 0);
    QVERIFY(dialog.restore_button->isEnabled());
    QCOMPARE(dialog.selected_revision_id, std::optional<qint64>(4));
    QVERIFY(dialog.diff->toPlainText().contains("-Monday\n+Tuesday"));

    dialog.timeline->setCurrentRow(1);
    QCOMPARE(dialog.selected_revision_id, std::optional<qint64>(9));
    QCOMPARE(dialog.diff->toPlainText(), i18n::tr("history.no_changes"));
    QVERIFY(tinted_lines(dialog).isEmpty());
    QVERIFY(dialog.restore_button->isEnabled());
}

// The compared text is the title, then the tags, a blank line, and the body's lines. In "title
// changed" both sides have four lines, so the hunk reads -1,4 +1,4: Monday is removed, Tuesday
// added, and work, the blank and hello are unchanged.
void TestHistoryDialog::comparison_data()
{
    QTest::addColumn<NoteRevision>("revision");
    QTest::addColumn<Note>("note");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<Tints>("tints");

    QTest::newRow("same content") << revision_of(1, "Monday", "work", "hello")
                                  << note_of("Monday", "work", "hello")
                                  << "No differences from the current note." << Tints{};
    QTest::newRow("title changed")
        << revision_of(1, "Monday", "work", "hello") << note_of("Tuesday", "work", "hello")
        << "--- selected revision\n+++ current note\n@@ -1,4 +1,4 @@\n-Monday\n+Tuesday\n work\n "
           "\n hello"
        << Tints{{"-Monday", RED}, {"+Tuesday", GREEN}};
    QTest::newRow("line added to the body")
        << revision_of(1, "T", "work", "hello") << note_of("T", "work", "hello\nworld")
        << "--- selected revision\n+++ current note\n@@ -2,3 +2,4 @@\n work\n \n hello\n+world"
        << Tints{{"+world", GREEN}};
    // Line endings are normalised before comparing, so a CRLF body equals the same body with LF
    // endings.
    QTest::newRow("CRLF body equals LF body")
        << revision_of(1, "T", "a", "one\r\ntwo\r\n") << note_of("T", "a", "one\ntwo\n")
        << "No differences from the current note." << Tints{};
    // A removed body line "---" shows as "----" and is tinted red because of its kind, not its
    // leading characters. That is why the real "--- selected revision" header above it stays
    // untinted.
    QTest::newRow("markdown rules")
        << revision_of(1, "T", "", "---\na\nb") << note_of("T", "", "a\nb\n---")
        << "--- selected revision\n+++ current note\n@@ -1,6 +1,6 @@\n T\n \n \n----\n a\n b\n+---"
        << Tints{{"----", RED}, {"+---", GREEN}};
    QTest::newRow("changed lines that look like headers")
        << revision_of(1, "T", "", "-- old\n@@ x") << note_of("T", "", "++ new\n@@ x")
        << "--- selected revision\n+++ current note\n@@ -1,5 +1,5 @@\n T\n \n \n--- old\n+++ new\n "
           "@@ x"
        << Tints{{"--- old", RED}, {"+++ new", GREEN}};
}

void TestHistoryDialog::comparison()
{
    QFETCH(NoteRevision, revision);
    QFETCH(Note, note);
    QFETCH(QString, shown);
    QFETCH(Tints, tints);
    HistoryDialog dialog(note, {revision});
    QCOMPARE(dialog.diff->toPlainText(), shown);
    QCOMPARE(tinted_lines(dialog), tints);
    QCOMPARE(dialog.selected_revision_id, std::optional<qint64>(revision.id()));
    QVERIFY(dialog.restore_button->isEnabled());
}

void TestHistoryDialog::other_rows()
{
    // Revision 3 is in row 0 and is chosen first; its view and tints are saved to check against
    // below.
    HistoryDialog dialog(
        note_of("Tuesday", "work", "hello"),
        {revision_of(3, "Monday", "work", "hello"), revision_of(2, "Sunday", "work", "hello")});
    const QString shown = dialog.diff->toPlainText();
    const Tints tints = tinted_lines(dialog);
    // Rows outside 0..count-1 are ignored: the view, the tints and the selection all stay those of
    // revision 3.
    for (int row : {-1, 2, 100}) {
        dialog._show_revision(row);
        QCOMPARE(dialog.diff->toPlainText(), shown);
        QCOMPARE(tinted_lines(dialog), tints);
        QCOMPARE(dialog.selected_revision_id, std::optional<qint64>(3));
    }
    // Losing the current row reports -1, which changes nothing either.
    dialog.timeline->setCurrentRow(-1);
    QCOMPARE(dialog.selected_revision_id, std::optional<qint64>(3));
    QVERIFY(dialog.restore_button->isEnabled());

    // A row in range still switches the view and the selection.
    dialog._show_revision(1);
    QCOMPARE(dialog.selected_revision_id, std::optional<qint64>(2));
    QVERIFY(dialog.diff->toPlainText().contains("-Sunday"));
}

void TestHistoryDialog::layout()
{
    HistoryDialog dialog(note_of("T", "", ""), {revision_of(1, "S", "", "")});
    // The dialog starts at a fixed size. The splitter's handle is zero wide and disabled, and
    // neither side collapses, so the user can neither drag nor hide the timeline.
    QCOMPARE(dialog.size(), QSize(820, 540));
    QCOMPARE(dialog.timeline->objectName(), "historyTimeline");
    QCOMPARE(dialog.diff->objectName(), "historyDiff");
    QVERIFY(dialog.diff->isReadOnly());
    auto *splitter = dialog.findChild<QSplitter *>();
    QVERIFY(splitter);
    QCOMPARE(splitter->handleWidth(), 0);
    QVERIFY(!splitter->handle(1)->isEnabled());
    QVERIFY(!splitter->isCollapsible(0));
    QVERIFY(!splitter->isCollapsible(1));

    dialog.show();
    dialog.resize(1200, 700);
    // QTRY because the layout follows the resize only after events are processed. The timeline
    // keeps 250 pixels and all the extra width goes to the diff side.
    QTRY_COMPARE(splitter->widget(1)->width(), 1200 - 250);
    QCOMPARE(dialog.timeline->width(), 250);
}

// A line longer than the view wraps; every visual line of it carries the
// tint, up to the view's right edge, not only its first.
void TestHistoryDialog::wrapped_lines_are_tinted_whole()
{
    // 120 words joined by blanks, so that the added line wraps to three or more visual lines in
    // the view.
    const QString long_line = QString("word ").repeated(120).trimmed();
    HistoryDialog dialog(note_of("T", "", "short\n" + long_line), {revision_of(1, "T", "", "")});
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // The added body line is the document's last block, prefixed with "+".
    QTextBlock added = dialog.diff->document()->lastBlock();
    QCOMPARE(added.text(), "+" + long_line);
    const QTextLayout *layout = added.layout();
    QVERIFY2(layout->lineCount() >= 3, qPrintable(QString::number(layout->lineCount())));

    QWidget *viewport = dialog.diff->viewport();
    const QImage shown = viewport->grab().toImage();
    // The block's top-left in document coordinates, less the scroll offsets, gives its position in
    // the viewport and in the grabbed image.
    const QPointF origin =
        dialog.diff->document()->documentLayout()->blockBoundingRect(added).topLeft() -
        QPointF(dialog.diff->horizontalScrollBar()->value(),
                dialog.diff->verticalScrollBar()->value());
    // Right of the text of each line, where only the tint can colour it.
    const int x = int(origin.x() + layout->lineAt(0).width()) - 3;
    const auto colour_at = [&](int line) {
        const QRectF rect = layout->lineAt(line).rect().translated(origin);
        return shown.pixelColor(x * shown.devicePixelRatio(),
                                int(rect.center().y() * shown.devicePixelRatio()));
    };
    // Reference colour, taken at the same x near the bottom edge of the grab.
    const QColor untinted = shown.pixelColor(x * shown.devicePixelRatio(), shown.height() - 2);
    for (int line = 0; line < layout->lineCount(); ++line) {
        // Lines below the viewport are not in the grab, so the check stops at the first one whose
        // bottom is below it.
        if (layout->lineAt(line).rect().translated(origin).bottom() > viewport->height())
            break;
        QVERIFY2(colour_at(line) != untinted, qPrintable(QString("line %1 of %2 is not tinted: %3")
                                                             .arg(line)
                                                             .arg(layout->lineCount())
                                                             .arg(colour_at(line).name())));
        // Every visual line must share the first line's colour, because one tint covers the whole
        // block.
        QCOMPARE(colour_at(line), colour_at(0));
    }
}

// What the test does while a comparison may still be running.
enum class MeanWhile { Nothing, OtherRow, Closed, Restored };
Q_DECLARE_METATYPE(MeanWhile)

void TestHistoryDialog::comparison_beside_the_window_data()
{
    QTest::addColumn<bool>("long_texts");
    QTest::addColumn<MeanWhile>("meanwhile");
    for (const bool long_texts : {false, true}) {
        const char *size = long_texts ? "long" : "short";
        QTest::addRow("%s", size) << long_texts << MeanWhile::Nothing;
        QTest::addRow("%s, other row chosen while comparing", size)
            << long_texts << MeanWhile::OtherRow;
        QTest::addRow("%s, closed while comparing", size) << long_texts << MeanWhile::Closed;
        QTest::addRow("%s, restored while comparing", size) << long_texts << MeanWhile::Restored;
    }
}

// Long texts are compared beside the window: the dialog is built and answers
// before the comparison is shown, a newer row overtakes an older one, and
// what is shown in the end is what the direct comparison gives, tints and
// all. Short ones are shown at once, as before.
void TestHistoryDialog::comparison_beside_the_window()
{
    QFETCH(bool, long_texts);
    QFETCH(MeanWhile, meanwhile);
    // A body of at least history::LONG_COMPARISON units goes to the background comparison;
    // "one\ntwo\n" is short and is compared at once.
    const QString body = long_texts ? numbered_lines(history::LONG_COMPARISON) : "one\ntwo\n";
    const Note note = note_of("Now", "work", body);
    // A few lines changed, and a short body: its diff is longer than a
    // slice of the view's fill when the note is long.
    QString edited = body;
    edited.replace("line 7 of", "line seven of").replace("two", "2");
    const QList<NoteRevision> revisions = {revision_of(8, "Now", "work", edited),
                                           revision_of(5, "Then", "", "short")};
    ScriptedDialogs asked;
    // Only the restore case answers a question, and it answers Yes.
    if (meanwhile == MeanWhile::Restored)
        asked.expect_question(QMessageBox::Yes);

    auto dialog = std::make_unique<HistoryDialog>(note, revisions);
    // The dialog's BackgroundComparison child; the spy on finished counts the comparisons that
    // were answered.
    auto *comparison = dialog->findChild<history::BackgroundComparison *>();
    QVERIFY(comparison);
    QSignalSpy answered(comparison, &history::BackgroundComparison::finished);
    // Built without the comparison of row 0 when it is long: the view shows
    // nothing of it yet, and says it is coming.
    QCOMPARE(dialog->comparing(), long_texts);
    QCOMPARE(dialog->diff->toPlainText().isEmpty(), long_texts);
    QCOMPARE(dialog->diff->placeholderText().isEmpty(), !long_texts);
    // Selection and restore are ready for row 0 before any comparison is answered.
    QCOMPARE(dialog->selected_revision_id, std::optional<qint64>(8));
    QVERIFY(dialog->restore_button->isEnabled());

    int shown_row = 0;
    switch (meanwhile) {
    case MeanWhile::Nothing:
        break;
    case MeanWhile::OtherRow:
        // Choosing row 1 while row 0 is still being compared overtakes it. The selection follows
        // at once, before any answer arrives.
        dialog->timeline->setCurrentRow(1);
        shown_row = 1;
        QCOMPARE(dialog->selected_revision_id, std::optional<qint64>(5));
        break;
    case MeanWhile::Closed:
        dialog->reject();
        break;
    case MeanWhile::Restored:
        dialog->timeline->setCurrentRow(1);
        // The question is answered Yes, so the dialog accepts with revision 5 selected.
        dialog->restore_button->click();
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        QCOMPARE(dialog->selected_revision_id, std::optional<qint64>(5));
        break;
    }
    if (meanwhile == MeanWhile::Closed || meanwhile == MeanWhile::Restored) {
        // What is left is dropped, not waited for, and never shown.
        QVERIFY(!dialog->comparing());
        const QString left = dialog->diff->toPlainText();
        // working() counts the comparisons still running. After it drops to 0, a further 20 ms
        // lets any queued finished signal arrive. None may arrive, the view must be unchanged, and
        // an empty unanswered() means every scripted answer was used.
        QTRY_COMPARE(history::BackgroundComparison::working(), 0);
        QTest::qWait(20);
        QCOMPARE(answered.count(), 0);
        QCOMPARE(dialog->diff->toPlainText(), left);
        QVERIFY(dialog->diff->placeholderText().isEmpty());
        QCOMPARE(asked.unanswered(), QString());
        return;
    }
    // A long comparison may take a while, so the wait allows up to 20 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(!dialog->comparing(), 20000);
    // Only the newest row's comparison was answered; the overtaken one was dropped.
    QCOMPARE(answered.count(), long_texts ? 1 : 0);
    // The expected text and tints come from direct_view on the row shown last, so the background
    // result must equal the direct comparison exactly.
    const auto [text, tints] = direct_view(revisions[shown_row], note);
    QCOMPARE(dialog->diff->toPlainText(), text);
    QCOMPARE(tinted_lines(*dialog), tints);
    QVERIFY(dialog->diff->placeholderText().isEmpty());
    // When the fill ends, the cursor is back at the start of the view.
    QCOMPARE(dialog->diff->textCursor().position(), 0);
    // The short revision's diff against the long note went in over several slices.
    if (long_texts && shown_row == 1)
        QVERIFY(text.size() > SteppedFill::SLICE);
}

void TestHistoryDialog::restore_answered_no_then_yes()
{
    // Revision 7 is in row 0, revision 5 in row 1. The two answers are used in order: No first,
    // then Yes.
    HistoryDialog dialog(note_of("Tuesday", "", ""),
                         {revision_of(7, "Monday", "", ""), revision_of(5, "Sunday", "", "")});
    ScriptedDialogs asked;
    asked.expect_question(QMessageBox::No);
    asked.expect_question(QMessageBox::Yes);
    bool stayed_open = false;
    QTimer::singleShot(0, &dialog, [&] {
        dialog.timeline->setCurrentRow(1);
        dialog.restore_button->click();
        // After the No, the dialog is still shown and has no result (0). The second click gets Yes
        // and ends exec with Accepted.
        stayed_open = dialog.isVisible() && dialog.result() == 0;
        dialog.restore_button->click();
    });
    QTimer::singleShot(5000, &dialog, [&dialog] { dialog.done(-1); }); // watchdog
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    QVERIFY(stayed_open);
    QCOMPARE(asked.calls.size(), 2);
    for (const ScriptedDialogs::Call &call : asked.calls) {
        QCOMPARE(call.kind, ScriptedDialogs::Kind::Question);
        QCOMPARE(call.parent, &dialog);
        QCOMPARE(call.title, "Restore this revision");
        QCOMPARE(call.text, "Restore this revision? Your current version will be kept in history.");
        // Qt's plain question: Yes and No, no default named.
        QCOMPARE(call.buttons, QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(call.default_button, QMessageBox::NoButton);
    }
    QCOMPARE(dialog.selected_revision_id, std::optional<qint64>(5));
}

// The plain Qt question box: Yes and No, no default; No keeps the dialog open.
void TestHistoryDialog::restore_asks_a_question_box()
{
    HistoryDialog dialog(note_of("Tuesday", "", ""), {revision_of(7, "Monday", "", "")});
    QString title, text;
    QMessageBox::StandardButtons buttons;
    bool no_default = false;
    bool stayed_open = false;
    // The outer timer runs inside exec and queues the inner one. The restore click then opens the
    // question box in its own modal loop, where the inner timer fires: it reads the active
    // QMessageBox and clicks No. If no QMessageBox is active, it returns and the watchdog ends the
    // run.
    QTimer::singleShot(0, &dialog, [&] {
        QTimer::singleShot(0, &dialog, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            title = box->windowTitle();
            text = box->text();
            buttons = box->standardButtons();
            no_default = box->defaultButton() == nullptr;
            box->button(QMessageBox::No)->click();
        });
        dialog.restore_button->click();
        stayed_open = dialog.isVisible();
        // After No the dialog is still open; reject ends exec, so the expected result is Rejected.
        dialog.reject();
    });
    QTimer::singleShot(5000, &dialog, [&dialog] {
        // Closes any box still open before ending the dialog's loop, so a stuck question cannot
        // hang the test.
        if (QWidget *modal = QApplication::activeModalWidget(); modal && modal != &dialog)
            modal->close();
        dialog.done(-1);
    }); // watchdog
    QCOMPARE(dialog.exec(), int(QDialog::Rejected));
    QCOMPARE(title, "Restore this revision");
    QCOMPARE(text, "Restore this revision? Your current version will be kept in history.");
    QCOMPARE(buttons, QMessageBox::Yes | QMessageBox::No);
    QVERIFY(no_default);
    QVERIFY(stayed_open);
}

void TestHistoryDialog::failing_restore_is_reported_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("shown");
    QTest::newRow("standard exception") << 0 << "question failed";
    QTest::newRow("not an exception class") << 1 << "Unexpected failure";
}

// A failure in a slot of the dialog is told to the user over the dialog,
// and the dialog stays open.
void TestHistoryDialog::failing_restore_is_reported()
{
    QFETCH(int, kind);
    QFETCH(QString, shown);
    // Made before the dialog so that it records the calls. The restore click makes the question
    // throw; the dialog must catch this and show one warning with the matching text, parented to
    // the dialog, and must not be accepted (result 0).
    FailingQuestion recorder(kind);
    recorder.expect_warning();
    HistoryDialog dialog(note_of("Tuesday", "", ""), {revision_of(7, "Monday", "", "")});
    dialog.restore_button->click();
    QCOMPARE(recorder.count(ScriptedDialogs::Kind::Warning), 1);
    QCOMPARE(recorder.last_text(ScriptedDialogs::Kind::Warning), shown);
    QCOMPARE(recorder.calls[0].parent, &dialog);
    QCOMPARE(dialog.result(), 0);
}

// A title of megabytes is not laid out in the title bar: a bounded prefix is.
void TestHistoryDialog::long_title_is_cut_in_the_window_title()
{
    // Ten mebi of 'x'. The window title is "History — " followed by the first
    // WINDOW_TITLE_CODE_POINTS characters and an ellipsis; each 'x' is a single UTF-16 unit, so
    // code points and units count the same here.
    const QString title(10 * 1024 * 1024, u'x');
    HistoryDialog dialog(note_of(title, "", "body"), {});
    QCOMPARE(dialog.windowTitle(), QString::fromUtf16(u"History \u2014 ") +
                                       QString(WINDOW_TITLE_CODE_POINTS, u'x') + QChar(0x2026));
}

QTEST_MAIN(TestHistoryDialog)
#include "tst_historydialog.moc"
