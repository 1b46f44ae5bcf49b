// What the window keeps of the open note when it saves or leaves it: a tag
// typed but not confirmed, a stored title longer than the title field, and
// the characters of a body the user did not touch.

#include "app/mainwindow.h"
#include "app/notelistview.h"
#include "editing/editor.h"
#include "editing/tageditor.h"
#include "editing/tagentry.h"
#include "support/featurefixture.h"
#include "support/typekey.h"
#include "support/windowfixture.h"

#include <QAbstractButton>
#include <QAction>
#include <QButtonGroup>
#include <QLineEdit>
#include <QSettings>
#include <QtTest>

#include <functional>

class TestWindowSession : public WindowTest {
    Q_OBJECT
private slots:
    void typed_tag_is_kept_when_leaving_data();
    void typed_tag_is_kept_when_leaving();
    void typed_tag_waits_for_the_autosave();
    void long_title_survives_a_body_edit();
    void untouched_characters_are_written_back_data();
    void untouched_characters_are_written_back();
    void edit_undone_writes_nothing();
    void list_is_read_after_pending_edit_is_saved_data();
    void list_is_read_after_pending_edit_is_saved();
    void search_without_edits_writes_nothing();

private:
    void prepare_test() override;
    std::unique_ptr<MainWindow> make_window();
    // The window on the open note, active, its body editor focused.
    std::unique_ptr<MainWindow> typing_window();

    qint64 _open = 0;
    qint64 _other = 0;
};

void TestWindowSession::prepare_test()
{
    NoteRepository store(_db_path);
    // "Other" is pinned, links to the open note, and is linked from it.
    _other = store.update(store.create("Other").id(), "Other", "", "Back to [[Open]]").id();
    store.set_pinned(_other, true);
    _open = store.update(store.create("Open").id(), "Open", "work", "See [[Other]]").id();
    QSettings().setValue("notes/last_active_id", _open);
}

using Leave = std::function<void(MainWindow &, qint64 other)>;

std::unique_ptr<MainWindow> TestWindowSession::make_window()
{
    auto window = std::make_unique<MainWindow>(std::make_unique<NoteRepository>(_db_path));
    if (window->current_note_id() != _open)
        qFatal("the start-up note is not the last active one");
    return window;
}

void TestWindowSession::typed_tag_is_kept_when_leaving_data()
{
    QTest::addColumn<Leave>("leave");
    QTest::newRow("another note chosen") << Leave([](MainWindow &window, qint64 other) {
        for (int row = 0; row < window.note_list()->count(); ++row)
            if (window.note_list()->note_id(row) == other)
                window.note_list()->setCurrentRow(row);
    });
    QTest::newRow("new note") << Leave([](MainWindow &window, qint64) { window.new_note(); });
    QTest::newRow("window closed") << Leave([](MainWindow &window, qint64) { window.close(); });
    QTest::newRow("link followed")
        << Leave([](MainWindow &window, qint64) { window.open_note_link("Other"); });
    QTest::newRow("backlink followed")
        << Leave([](MainWindow &window, qint64 other) { window.open_backlink(other); });
    QTest::newRow("view changed") << Leave(
        [](MainWindow &window, qint64) { window.set_view("pinned"); });
}

void TestWindowSession::typed_tag_is_kept_when_leaving()
{
    QFETCH(Leave, leave);
    auto window = make_window();
    window->show();
    QTest::keyClicks(window->tags_edit()->entry, "urgent");
    QCOMPARE(window->tags_edit()->text(), "work");

    leave(*window, _other);

    QCOMPARE(window->tags_edit()->entry->text(), QString());
    QCOMPARE(NoteRepository(_db_path).get(_open).tags(), "work, urgent");
}

void TestWindowSession::typed_tag_waits_for_the_autosave()
{
    // While the note stays open, a half-typed tag stays half-typed: the
    // autosave does not confirm it for the user.
    auto window = make_window();
    QTest::keyClicks(window->tags_edit()->entry, "urg");
    window->body_edit()->setPlainText("typed on");
    QVERIFY(window->save_current());
    QCOMPARE(window->tags_edit()->entry->text(), "urg");
    QCOMPARE(window->repository().get(_open).tags(), "work");
}

void TestWindowSession::long_title_survives_a_body_edit()
{
    const QString long_title(40000, u'L');
    {
        NoteRepository store(_db_path);
        store.update(_open, long_title, "work", "See [[Other]]");
    }
    auto window = make_window();
    QCOMPARE(window->title_edit()->text().size(), window->title_edit()->maxLength());
    window->body_edit()->setPlainText("a body edit");
    QVERIFY(window->save_current());
    QCOMPARE(window->repository().get(_open).title(), long_title);
    QCOMPARE(window->repository().get(_open).body(), "a body edit");

    // A title the user edits is written as typed.
    window->title_edit()->setText("Short");
    QVERIFY(window->save_current());
    QCOMPARE(window->repository().get(_open).title(), "Short");
}

std::unique_ptr<MainWindow> TestWindowSession::typing_window()
{
    auto window = make_window();
    window->show();
    if (!QTest::qWaitForWindowActive(window.get()))
        qFatal("the window did not become active");
    if (QApplication::focusWidget() != window->body_edit())
        qFatal("the opened note's body does not take the keys");
    return window;
}

void TestWindowSession::untouched_characters_are_written_back_data()
{
    // The stored body, and what a save writes once "x" is typed at its end.
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("saved");
    const auto row = [](const char *name, const char16_t *body) {
        QTest::newRow(name) << QString::fromUtf16(body) << QString::fromUtf16(body) + "x";
    };
    row("no-break space", u"10\u00a0km and a\u00a0b");
    row("narrow no-break space", u"100\u202f%");
    row("byte order mark first", u"\ufeffHeading");
    row("tab and trailing blanks", u"\tcode\nline  \n");
    row("line separator", u"one\u2028two");
    row("invisible marks", u"soft\u00adhyphen zero\u200bwidth a\u200db \ufffc");
    row("mixed", u"\ufeff# Title\u00a0one\n\n\u202f\tindent\u00a0\n\u2028last\u00a0");
    // A paragraph break is a line break to the editor, like the line feed
    // it shows for; so are carriage returns, which Qt takes for line ends.
    QTest::newRow("paragraph separator")
        << QString::fromUtf16(u"a\u2029b\u00a0c") << QString::fromUtf16(u"a\nb\u00a0cx");
    QTest::newRow("carriage returns")
        << QString::fromUtf16(u"a\r\nb\rc\u00a0") << QString::fromUtf16(u"a\nb\nc\u00a0x");
}

// A keystroke elsewhere in the note changes nothing else of it.
void TestWindowSession::untouched_characters_are_written_back()
{
    QFETCH(QString, body);
    QFETCH(QString, saved);
    NoteRepository(_db_path).update(_open, "Open", "work", body);
    auto window = typing_window();
    test_support::type_key("Ctrl+End");
    test_support::type_key("x");
    QVERIFY(window->save_current());
    QCOMPARE(window->repository().get(_open).body(), saved);
    // What was written is what the session expects stored: the next save
    // finds no conflict (a box would fail the test) and keeps it all.
    test_support::type_key("y");
    QVERIFY(window->save_current());
    QCOMPARE(window->repository().get(_open).body(), saved + "y");
    QCOMPARE(_dialogs.calls.size(), 0);
}

// An edit typed and taken back leaves a note of such characters as stored:
// no write, no new time stamp, no revision.
void TestWindowSession::edit_undone_writes_nothing()
{
    const QString body = QString::fromUtf16(u"\ufeffSee\u00a0[[Other]]\u2028\u202f!");
    const Note before = NoteRepository(_db_path).update(_open, "Open", "work", body);
    const qsizetype revisions = NoteRepository(_db_path).revisions(_open).size();
    auto window = typing_window();
    NoteWriteCounter writes(window->repository().connection());
    test_support::type_key("x");
    test_support::type_key("Backspace");
    QVERIFY(window->save_current());
    QCOMPARE(writes.count, 0);
    const Note after = window->repository().get(_open);
    QCOMPARE(after.body(), body);
    QCOMPARE(after.updated_at(), before.updated_at());
    QCOMPARE(window->repository().revisions(_open).size(), revisions);
}

namespace {

void type_into_focus(const QString &text)
{
    QWidget *focus = QApplication::focusWidget();
    QVERIFY(focus);
    QTest::keyClicks(focus, text);
}

// The ids the store lists for what the window's list shows.
QList<qint64> store_listed_ids(MainWindow &window)
{
    QList<qint64> ids;
    for (const NoteListRow &row :
         window.repository().list_rows(window.search()->text(), window.current_view(),
                                       window.note_sort_by(), window.search_archived(), 1000))
        ids << row.id;
    return ids;
}

} // namespace

using ListAction = std::function<void(MainWindow &)>;

void TestWindowSession::list_is_read_after_pending_edit_is_saved_data()
{
    QTest::addColumn<ListAction>("act");
    QTest::newRow("search typed") << ListAction([](MainWindow &window) {
        window.search()->setFocus();
        type_into_focus("ra");
    });
    QTest::newRow("view clicked") << ListAction([](MainWindow &window) {
        for (QAbstractButton *button : window.view_group()->buttons())
            if (button->property("viewName") == "all")
                QTest::mouseClick(button, Qt::LeftButton);
    });
    QTest::newRow("archived") << ListAction(
        [](MainWindow &window) { window.archive_menu_action()->trigger(); });
    QTest::newRow("settings saved")
        << ListAction([](MainWindow &window) { save_settings(window, [](SettingsDialog &) {}); });
}

void TestWindowSession::list_is_read_after_pending_edit_is_saved()
{
    // The note open is listed by the search only once its edit is stored.
    QFETCH(ListAction, act);
    auto window = make_window();
    window->show();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    window->search()->setText("zeb");
    QVERIFY(listed_ids(*window).isEmpty());
    window->body_edit()->setFocus();
    // The delay never ends here: only the action can save the edit.
    window->save_timer()->setInterval(60000);
    type_into_focus("zebra ");
    const QString typed = window->body_edit()->toPlainText();
    QVERIFY(typed.contains("zebra"));
    QVERIFY(window->save_timer()->isActive());

    act(*window);

    QCOMPARE(window->repository().get(_open).body(), typed);
    QCOMPARE(listed_ids(*window), store_listed_ids(*window));
    QVERIFY(!listed_ids(*window).isEmpty());
}

void TestWindowSession::search_without_edits_writes_nothing()
{
    auto window = make_window();
    window->show();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    NoteWriteCounter writes(window->repository().connection());
    window->tags_edit()->entry->setFocus();
    type_into_focus("urg");
    window->search()->setFocus();
    type_into_focus("see");
    QCOMPARE(writes.count, 0);
    QCOMPARE(listed_ids(*window), QList<qint64>({_open}));
    // Searching does not leave the note: a half-typed tag stays half-typed.
    QCOMPARE(window->tags_edit()->entry->text(), "urg");
    QCOMPARE(window->repository().get(_open).tags(), "work");
}

QTEST_MAIN(TestWindowSession)
#include "tst_windowsession.moc"
