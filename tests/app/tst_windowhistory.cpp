#include "app/mainwindow.h"
#include "app/notelistview.h"
#include "common/errors.h"
#include "editing/editor.h"
#include "editing/tageditor.h"
#include "history/historydialog.h"
#include "settings/settingsdialog.h"
#include "settings/switch.h"
#include "support/featurefixture.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

class TestWindowHistory : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void no_open_note_opens_nothing();
    void cancelled_history_keeps_saved_edits();
    void restore_shows_revision();
    void delete_prompt();
    void delete_answers_data();
    void delete_answers();
    void delete_without_confirmation();
    void deleting_last_listed_note_data();
    void deleting_last_listed_note();

private:
    std::unique_ptr<QTemporaryDir> _folder;
    QString _db_path;
    FeatureDialogs _dialogs;
};

void TestWindowHistory::initTestCase()
{
    prepare_window_tests();
    set_dialogs(&_dialogs);
}

void TestWindowHistory::init()
{
    clear_window_settings();
    _dialogs.reset();
    _folder = std::make_unique<QTemporaryDir>();
    _db_path = _folder->filePath("notes.db");
}

void TestWindowHistory::cleanup()
{
    _folder.reset();
}

void TestWindowHistory::no_open_note_opens_nothing()
{
    qint64 note;
    {
        NoteRepository store(_db_path);
        note = store.create("Note").id();
    }
    auto window = window_with_open_note(_db_path, note);
    window->close_note();
    window->open_history();
    window->delete_current();
    QCOMPARE(_dialogs.modal_runs, 0);
    QCOMPARE(window->repository().list().size(), 1);
}

void TestWindowHistory::cancelled_history_keeps_saved_edits()
{
    qint64 note;
    {
        NoteRepository store(_db_path);
        note = store.create("Note").id();
    }
    auto window = window_with_open_note(_db_path, note);
    window->body_edit()->setPlainText("pending edit");
    QString shown_body;
    QString sheet;
    _dialogs.modal = [&](QDialog &dialog) {
        auto &history = dynamic_cast<HistoryDialog &>(dialog);
        shown_body = history.note.body();
        sheet = dialog.styleSheet();
        return int(QDialog::Rejected);
    };
    window->history_menu_action()->trigger();
    QCOMPARE(_dialogs.modal_runs, 1);
    QCOMPARE(shown_body, "pending edit");
    QVERIFY(!sheet.isEmpty());
    QCOMPARE(window->repository().get(note).body(), "pending edit");
    QCOMPARE(window->body_edit()->toPlainText(), "pending edit");
}

void TestWindowHistory::restore_shows_revision()
{
    qint64 note;
    {
        NoteRepository store(_db_path);
        note = store.create("Note").id();
        store.update(note, "Draft one", "alpha", "first body");
        store.checkpoint(note);
        store.update(note, "Draft two", "beta", "second body");
    }
    auto window = window_with_open_note(_db_path, note);
    window->body_edit()->setPlainText("second body, edited");
    qint64 chosen = 0;
    _dialogs.modal = [&](QDialog &dialog) {
        auto &history = dynamic_cast<HistoryDialog &>(dialog);
        for (int row = 0; row < history.revisions.size(); ++row) {
            if (history.revisions[row].title() == "Draft one") {
                history._show_revision(row);
                chosen = history.revisions[row].id();
            }
        }
        return int(QDialog::Accepted);
    };
    window->open_history();
    QVERIFY(chosen != 0);
    QCOMPARE(window->current_note_id(), note);
    QCOMPARE(window->title_edit()->text(), "Draft one");
    QCOMPARE(window->tags_edit()->text(), "alpha");
    QCOMPARE(window->body_edit()->toPlainText(), "first body");
    QCOMPARE(window->status()->text(), QString::fromUtf8("2 words · 1 min · Saved"));
    QVERIFY(window->note_list()->currentIndex().data().toString().contains("Draft one"));
    bool kept = false;
    for (const NoteRevision &revision : window->repository().revisions(note))
        kept = kept ||
               (revision.reason() == "before restore" && revision.body() == "second body, edited");
    QVERIFY(kept);
}

void TestWindowHistory::delete_prompt()
{
    qint64 note;
    {
        NoteRepository store(_db_path);
        note = store.create("Note").id();
    }
    auto window = window_with_open_note(_db_path, note);
    const std::unique_ptr<QMessageBox> box(window->_delete_confirmation_dialog());
    QCOMPARE(box->parent(), window.get());
    QCOMPARE(box->objectName(), "destructiveDialog");
    QCOMPARE(box->windowTitle(), "Delete note");
    QCOMPARE(box->text(), QString::fromUtf8("Delete “\u2068Note\u2069”?\n\nThis action cannot be "
                                            "undone!"));
    QCOMPARE(box->textFormat(), Qt::PlainText);
    QCOMPARE(box->icon(), QMessageBox::Warning);
    QCOMPARE(box->standardButtons(), QMessageBox::Yes | QMessageBox::No);
    QAbstractButton *no = box->button(QMessageBox::No);
    QAbstractButton *yes = box->button(QMessageBox::Yes);
    QCOMPARE(no->objectName(), "cancelDeleteButton");
    QCOMPARE(no->text(), "Cancel");
    QCOMPARE(box->defaultButton(), no);
    QCOMPARE(yes->objectName(), "deleteConfirmButton");
    QCOMPARE(yes->text(), "Delete note");
}

void TestWindowHistory::delete_answers_data()
{
    QTest::addColumn<int>("result");
    QTest::addColumn<bool>("deleted");
    QTest::newRow("Delete") << int(QMessageBox::Yes) << true;
    QTest::newRow("Cancel") << int(QMessageBox::No) << false;
    QTest::newRow("closed") << int(QMessageBox::Escape) << false;
}

void TestWindowHistory::delete_answers()
{
    QFETCH(int, result);
    QFETCH(bool, deleted);
    qint64 note, other;
    {
        NoteRepository store(_db_path);
        other = store.create("Other").id();
        note = store.create("Note").id();
    }
    auto window = window_with_open_note(_db_path, note);
    window->search()->setText("o");
    window->body_edit()->setPlainText("unsaved");
    _dialogs.modal = [&](QDialog &dialog) {
        return qobject_cast<QMessageBox *>(&dialog) ? result : int(QDialog::Rejected);
    };
    window->delete_current();
    QCOMPARE(_dialogs.modal_runs, 1);
    QCOMPARE(window->repository().list(QString(), "all").size(), deleted ? 1 : 2);
    QCOMPARE(window->current_note_id(), deleted ? other : note);
    if (deleted) {
        // The first listed note opens; view and search stay.
        QCOMPARE(window->title_edit()->text(), "Other");
        QCOMPARE(window->search()->text(), "o");
        QCOMPARE(window->note_list()->currentRow(), 0);
    }
}

void TestWindowHistory::delete_without_confirmation()
{
    qint64 note;
    {
        NoteRepository store(_db_path);
        store.create("Other");
        note = store.create("Note").id();
    }
    auto window = window_with_open_note(_db_path, note);
    save_settings(*window,
                  [](SettingsDialog &dialog) { dialog.confirm_delete_switch->setChecked(false); });
    window->delete_current();
    QCOMPARE(_dialogs.modal_runs, 0);
    QVERIFY_THROWS_EXCEPTION(NotFoundError, window->repository().get(note));
}

void TestWindowHistory::deleting_last_listed_note_data()
{
    QTest::addColumn<QString>("view");
    QTest::addColumn<QString>("search");
    QTest::addColumn<bool>("with_other");
    QTest::newRow("only note of the store") << "all"
                                            << "" << false;
    QTest::newRow("last pinned note") << "pinned"
                                      << "" << true;
    QTest::newRow("last match of the search") << "all"
                                              << "note" << true;
}

void TestWindowHistory::deleting_last_listed_note()
{
    QFETCH(QString, view);
    QFETCH(QString, search);
    QFETCH(bool, with_other);
    qint64 note;
    {
        NoteRepository store(_db_path);
        if (with_other)
            store.create("Other");
        note = store.create("Note").id();
        store.set_pinned(note, true);
    }
    auto window = window_with_open_note(_db_path, note);
    save_settings(*window,
                  [](SettingsDialog &dialog) { dialog.confirm_delete_switch->setChecked(false); });
    window->set_view(view);
    window->load_note(note);
    window->search()->setText(search);
    window->delete_current();
    QVERIFY(window->current_note_id().has_value());
    QVERIFY(*window->current_note_id() != note);
    QCOMPARE(window->repository().get(*window->current_note_id()).title(), "Untitled");
    QCOMPARE(window->current_view(), "all");
    QVERIFY(window->search()->text().isEmpty());
    QCOMPARE(window->view_group()->checkedButton()->property("viewName").toString(), "all");
}

QTEST_MAIN(TestWindowHistory)
#include "tst_windowhistory.moc"
