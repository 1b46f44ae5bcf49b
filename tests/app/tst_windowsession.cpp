// What the window keeps of the open note when it saves or leaves it: a tag
// typed but not confirmed, and a stored title longer than the title field.

#include "app/mainwindow.h"
#include "editing/editor.h"
#include "editing/tageditor.h"
#include "editing/tagentry.h"
#include "support/windowfixture.h"

#include <QLineEdit>
#include "app/notelistview.h"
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

private:
    void prepare_test() override;
    std::unique_ptr<MainWindow> make_window();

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

QTEST_MAIN(TestWindowSession)
#include "tst_windowsession.moc"
