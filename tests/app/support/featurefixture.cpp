/*
 * Test helpers. Each dialog is shown briefly so a test's inspect callback can look at it before
 * the scripted answer is given. A MainWindow is opened on a chosen note and waited for until that
 * note has loaded.
 */
#include "support/featurefixture.h"

#include "app/notelistview.h"

#include <QSettings>
#include <QTest>

int InspectingDialogs::exec_dialog(QDialog &dialog)
{
    // Visible while inspect runs, and hidden again before the scripted answer is taken.
    dialog.show();
    if (inspect)
        inspect(dialog);
    dialog.hide();
    return ScriptedDialogs::exec_dialog(dialog);
}

QMessageBox::StandardButton
InspectingDialogs::destructive_question(QWidget *parent, const QString &title, const QString &text,
                                        const QString &confirm, const QString &cancel)
{
    // A box built from the same arguments is what inspect sees; the answer still comes from
    // ScriptedDialogs.
    const std::unique_ptr<QMessageBox> box = destructive_box(parent, title, text, confirm, cancel);
    box->show();
    if (inspect)
        inspect(*box);
    box->hide();
    return ScriptedDialogs::destructive_question(parent, title, text, confirm, cancel);
}

std::unique_ptr<MainWindow> window_with_open_note(const QString &db_path, qint64 note_id)
{
    // Written before the window is built, so its start-up reads this id as the note to open.
    QSettings().setValue(QStringLiteral("notes/last_active_id"), note_id);
    auto window = std::make_unique<MainWindow>(std::make_unique<NoteRepository>(db_path));
    // A long note is put into the editor after the window is up.
    if (!QTest::qWaitFor([&] { return !window->loading(); }, 60000))
        qFatal("the start-up note did not open");
    // qFatal ends the whole test run rather than failing one check.
    if (window->current_note_id() != note_id)
        qFatal("the start-up note is not the one asked for");
    return window;
}

void select_listed_note(MainWindow &window, qint64 note_id)
{
    for (int row = 0; row < window.note_list()->count(); ++row) {
        // Each matching row is made current in turn; with duplicate ids the last one stays
        // current.
        if (window.note_list()->note_id(row) == note_id)
            window.note_list()->setCurrentRow(row);
    }
}

QList<qint64> listed_ids(const MainWindow &window)
{
    QList<qint64> ids;
    for (int row = 0; row < window.note_list()->count(); ++row)
        ids << window.note_list()->note_id(row);
    return ids;
}
