// The backlinks panel without a window: its rows for the open note, the
// toggle, the note a title button asks for, and rebuilding only when a save
// can have changed what it lists.

#include "app/backlinkspanel.h"
#include "support/windowfixture.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

// Each test builds its own panel through make_panel. The panel reads _store, _open and
// _include_archived through callbacks, so a test steers what the panel sees by changing these
// fields between calls. The fields are reset before every test function and data row.
class TestBacklinksPanel : public WindowTest {
    Q_OBJECT
private slots:
    void rows_for_the_open_note_data();
    void rows_for_the_open_note();
    void toggle_collapses_and_expands();
    void title_button_asks_for_its_note();
    void lookup_overtaken_while_it_runs();
    void lookup_ahead_data();
    void lookup_ahead();
    void save_rebuilds_only_on_change_data();
    void save_rebuilds_only_on_change();

private:
    void prepare_test() override;
    void finish_test() override;
    std::unique_ptr<BacklinksPanel> make_panel(bool off_thread = false);

    // Rebuilt by prepare_test for each test and dropped by finish_test; the panel reaches it only
    // through the first callback made in make_panel.
    std::unique_ptr<NoteRepository> _store;
    // The note the panel treats as open: empty means none. The panel reads it each time it asks,
    // so a change between two refresh calls counts.
    std::optional<qint64> _open;
    bool _include_archived = false;
    // Ids of the notes prepare_test writes. Plan has one backlink (from R&D) while archived notes
    // are left out, and two once they count. Alone has none.
    qint64 _plan = 0;
    qint64 _alone = 0;
    qint64 _linking = 0;
};

void TestBacklinksPanel::prepare_test()
{
    _store = open_store(*_folder);
    // create() makes an empty note; update() gives it a title and body and returns the stored
    // note, whose id is kept.
    _plan = _store->update(_store->create().id(), "Plan", "", "the plan").id();
    _alone = _store->update(_store->create().id(), "Alone", "", "no links").id();
    // The link is written in lower case, yet the rows data expects R&D under Plan.
    _linking = _store->update(_store->create().id(), "R&D", "", "See [[plan]] soon.").id();
    // Old links to Plan but is archived at once, so it shows only when _include_archived is true.
    const qint64 old = _store->update(_store->create().id(), "Old", "", "Was [[Plan]]").id();
    _store->set_archived(old, true);
    // Fields outlive a test function, so what one test set must not leak into the next.
    _open.reset();
    _include_archived = false;
}

void TestBacklinksPanel::finish_test()
{
    _store.reset();
}

std::unique_ptr<BacklinksPanel> TestBacklinksPanel::make_panel(bool off_thread)
{
    // The lambdas capture this and read the fields only when the panel calls them, never at
    // construction.
    auto panel = std::make_unique<BacklinksPanel>([this]() -> NoteRepository & { return *_store; },
                                                  [this] { return _open; },
                                                  [this] { return _include_archived; });
    // With set_off_thread, a lookup may still be under way when refresh returns, so such tests
    // wait with QTRY_VERIFY on looking_up().
    if (off_thread)
        panel->set_off_thread([] { return true; });
    // The window's layout would own them.
    auto *host = new QWidget;
    // The host has no parent. It is deleted, through deleteLater, once the panel object is
    // destroyed, and the panel's widgets go with it.
    connect(panel.get(), &QObject::destroyed, host, &QObject::deleteLater);
    // The layout reparents panel() and toggle_button() to host, so their isHidden() can be checked
    // as in a window.
    auto *layout = new QVBoxLayout(host);
    layout->addWidget(panel->panel());
    layout->addWidget(panel->toggle_button());
    return panel;
}

void TestBacklinksPanel::rows_for_the_open_note_data()
{
    QTest::addColumn<QString>("open");
    QTest::addColumn<bool>("include_archived");
    // Rows alternate title and excerpt, so a list of 2n entries stands for n backlinks.
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<bool>("off_thread");

    const QString excerpt = QStringLiteral("See [[plan]] soon.");
    // Beside the window, the answer for the note shown before comes too late
    // to count: only the newest request's may be listed.
    for (const bool off_thread : {false, true}) {
        // The suffix keeps row names unique between the two passes.
        const QByteArray how = off_thread ? " (off thread)" : "";
        QTest::newRow("no note open" + how) << QString() << false << QStringList() << off_thread;
        QTest::newRow("no note links to it" + how)
            << "Alone" << false << QStringList() << off_thread;
        // "&" doubled: a single one would mark a mnemonic and vanish.
        QTest::newRow("archived notes left out" + how)
            << "Plan" << false << QStringList{"R&&D", excerpt} << off_thread;
        // Old is expected before R&D. Both links appear word for word as their excerpts.
        QTest::newRow("archived notes counted" + how)
            << "Plan" << true << QStringList{"Old", "Was [[Plan]]", "R&&D", excerpt} << off_thread;
    }
}

void TestBacklinksPanel::rows_for_the_open_note()
{
    QFETCH(QString, open);
    QFETCH(bool, include_archived);
    QFETCH(QStringList, rows);
    QFETCH(bool, off_thread);
    // An empty title leaves _open empty, as prepare_test reset it.
    if (!open.isEmpty())
        _open = _store->find_by_title(open)->id();
    _include_archived = include_archived;
    auto panel = make_panel(off_thread);
    // Rows of a note shown before are replaced, not added to.
    const std::optional<qint64> wanted = _open;
    _open = _plan;
    panel->refresh();
    _open = wanted;
    panel->refresh();
    QTRY_VERIFY(!panel->looking_up());
    // Runs posted deletions now, so any row widgets queued for deletion are gone before the layout
    // is walked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    QStringList shown;
    for (int i = 0; i < panel->content_layout()->count(); ++i) {
        QWidget *widget = panel->content_layout()->itemAt(i)->widget();
        // Only buttons and labels are read: a button must be a title, a label an excerpt shown as
        // plain text.
        if (auto *button = qobject_cast<QPushButton *>(widget)) {
            QVERIFY(button->property("backlinkTitle").toBool());
            shown << button->text();
        } else if (auto *label = qobject_cast<QLabel *>(widget)) {
            QVERIFY(label->property("backlinkExcerpt").toBool());
            QCOMPARE(label->textFormat(), Qt::PlainText);
            shown << label->text();
        }
    }
    QCOMPARE(shown, rows);
    // One backlink per title and excerpt pair. For example, "archived notes counted" expects 4
    // rows, so a count of 2.
    QCOMPARE(panel->count(), int(rows.size() / 2));
    // With no backlinks, the heading and the list are both hidden, not just emptied.
    QCOMPARE(panel->toggle_button()->isHidden(), rows.isEmpty());
    QCOMPARE(panel->panel()->isHidden(), rows.isEmpty());
    if (!rows.isEmpty())
        QCOMPARE(panel->toggle_button()->text(),
                 QStringLiteral(u"\u25be  BACKLINKS  %1").arg(rows.size() / 2));
}

void TestBacklinksPanel::toggle_collapses_and_expands()
{
    _open = _plan;
    auto panel = make_panel();
    // Without set_off_thread, the result is read right after refresh, with no wait.
    panel->refresh();
    QVERIFY(panel->expanded());

    panel->toggle_button()->click();
    QVERIFY(!panel->expanded());
    QVERIFY(panel->panel()->isHidden());
    // Collapsing hides only the list; the heading stays, so the list can be shown again.
    QVERIFY(!panel->toggle_button()->isHidden());
    QCOMPARE(panel->toggle_button()->text(), QStringLiteral(u"\u25b8  BACKLINKS  1"));
    QCOMPARE(panel->toggle_button()->toolTip(), "Show backlinks");
    QCOMPARE(panel->toggle_button()->accessibleName(), "Show backlinks");

    // Collapsed stays collapsed for the next note.
    panel->refresh();
    QVERIFY(panel->panel()->isHidden());

    // Calling toggle() directly must act as a click does.
    panel->toggle();
    QVERIFY(panel->expanded());
    QVERIFY(!panel->panel()->isHidden());
    QCOMPARE(panel->toggle_button()->toolTip(), "Hide backlinks");
}

void TestBacklinksPanel::title_button_asks_for_its_note()
{
    _open = _plan;
    auto panel = make_panel();
    panel->refresh();
    QSignalSpy asked(panel.get(), &BacklinksPanel::backlink_clicked);
    // Plan's only backlink is R&D, so the first item in the layout is R&D's title button.
    qobject_cast<QPushButton *>(panel->content_layout()->itemAt(0)->widget())->click();
    QCOMPARE(asked.size(), 1);
    // The signal's first argument is the id of the linking note, not of the open one.
    QCOMPARE(asked.first().first().toLongLong(), _linking);
}

// A lookup still running when another note opens stops where it is; the
// newer one answers on the same connection, and nothing is told as a failure.
void TestBacklinksPanel::lookup_overtaken_while_it_runs()
{
    // A title the full-text index cannot narrow by: every body is read.
    const qint64 slow =
        _store->update(_store->create().id(), QStringLiteral(u"Odd \ufffd"), "", "").id();
    // A thousand bodies to read make the lookup for slow long enough that the second refresh
    // arrives while it runs.
    for (int i = 0; i < 1000; ++i)
        _store->update(_store->create().id(), "Filler", "", "Some words [[not it]] and more.");
    // The one note linking to slow, so slow's expected count is also 1.
    _store->update(_store->create().id(), "Links", "", QStringLiteral(u"[[odd \ufffd]]"));
    // Any warning matching this pattern fails the test. A lookup that is stopped must not be
    // reported as a failure.
    QTest::failOnWarning(QRegularExpression("Backlinks could not be read"));
    auto panel = make_panel(true);
    // Each round overtakes a running lookup for slow with one for Plan, whose count must be 1.
    for (int round = 0; round < 3; ++round) {
        _open = slow;
        panel->refresh();
        _open = _plan;
        panel->refresh();
        QTRY_VERIFY(!panel->looking_up());
        QCOMPARE(panel->count(), 1);
    }
    // After the rounds, a lookup for slow that is left to finish still finds its single backlink.
    _open = slow;
    panel->refresh();
    QTRY_VERIFY(!panel->looking_up());
    QCOMPARE(panel->count(), 1);
}

void TestBacklinksPanel::lookup_ahead_data()
{
    // ahead is the title looked up early, with empty meaning no such note. ended_first says
    // whether that lookup finishes before the note opens. meanwhile is a change made in between,
    // and count is what Plan must then show.
    QTest::addColumn<QString>("ahead");
    QTest::addColumn<bool>("ended_first");
    QTest::addColumn<QString>("meanwhile");
    QTest::addColumn<int>("count");
    QTest::newRow("taken over while it runs") << "Plan" << false << QString() << 1;
    QTest::newRow("taken over once ended") << "Plan" << true << QString() << 1;
    QTest::newRow("another note") << "Alone" << true << QString() << 1;
    QTest::newRow("a note that does not exist") << QString() << true << QString() << 1;
    // A new note linking to Plan raises its count from 1 to 2. The same holds when archived notes
    // start to count, since Old then shows.
    QTest::newRow("a link written meanwhile") << "Plan" << true << "link" << 2;
    QTest::newRow("a link written elsewhere meanwhile") << "Plan" << true << "elsewhere" << 2;
    QTest::newRow("archived notes counted since") << "Plan" << true << "archived" << 2;
}

// A lookup begun before its note is opened: its answer is the panel's only
// when the library and the setting are as they were.
void TestBacklinksPanel::lookup_ahead()
{
    QFETCH(QString, ahead);
    QFETCH(bool, ended_first);
    QFETCH(QString, meanwhile);
    QFETCH(int, count);
    // Failures of a lookup nobody took over are nobody's business.
    QTest::failOnWarning(QRegularExpression("Backlinks could not be read"));
    auto panel = make_panel(true);
    // 9999 stands for a note that does not exist, as the row's name says.
    panel->look_up_ahead(ahead.isEmpty() ? 9999 : _store->find_by_title(ahead)->id());
    QVERIFY(panel->looking_up());
    // When false, the refresh below overtakes the early lookup while it may still run.
    if (ended_first)
        QTRY_VERIFY(!panel->looking_up());
    if (meanwhile == QLatin1String("link")) {
        _store->update(_store->create().id(), "New", "", "Now [[Plan]] too");
    } else if (meanwhile == QLatin1String("elsewhere")) {
        // A second repository on the same folder writes the link, so the change does not pass
        // through _store.
        const std::unique_ptr<NoteRepository> other = open_store(*_folder);
        other->update(other->create().id(), "New", "", "Now [[Plan]] too");
    } else if (meanwhile == QLatin1String("archived")) {
        _include_archived = true;
    }
    // Whatever was looked up early, the count must match Plan as it stands now. For example, the
    // "another note" row looked up Alone and must still end with Plan's 1.
    _open = _plan;
    panel->refresh();
    QTRY_VERIFY(!panel->looking_up());
    QCOMPARE(panel->count(), count);
}

void TestBacklinksPanel::save_rebuilds_only_on_change_data()
{
    QTest::addColumn<QString>("open");
    QTest::addColumn<QString>("change");
    // rebuilt is whether note_saved starts a new lookup; count is what the panel lists afterwards.
    QTest::addColumn<bool>("rebuilt");
    QTest::addColumn<int>("count");

    QTest::newRow("linked note, nothing written") << "Plan"
                                                  << "none" << false << 1;
    // A body edit cannot change which notes link to this one's title, so no rebuild follows.
    QTest::newRow("linked note, body written") << "Plan"
                                               << "body" << false << 1;
    // After the rename, R&D's [[plan]] no longer names this note, so it has no backlinks.
    QTest::newRow("linked note, renamed") << "Plan"
                                          << "title" << true << 0;
    // Only the setting changes; the saved note is the one read, yet the list must grow from 1 to
    // 2.
    QTest::newRow("archived notes now counted") << "Plan"
                                                << "archived" << true << 2;
    QTest::newRow("unlinked note, nothing written") << "Alone"
                                                    << "none" << false << 0;
    QTest::newRow("unlinked note, body written") << "Alone"
                                                 << "body" << false << 0;
    // Its links went to a newer note of the same title; the write makes it
    // the newer one.
    QTest::newRow("note behind a namesake, body written") << "Plan"
                                                          << "namesake" << true << 1;
    // Alone is open and Plan is saved: a save of any other note rebuilds, and Alone stays at 0.
    QTest::newRow("another note saved") << "Alone"
                                        << "other" << true << 0;
}

void TestBacklinksPanel::save_rebuilds_only_on_change()
{
    QFETCH(QString, open);
    QFETCH(QString, change);
    QFETCH(bool, rebuilt);
    QFETCH(int, count);
    _open = _store->find_by_title(open)->id();
    if (change == "namesake")
        QVERIFY(_store->create("PLAN").id() != *_open);
    // The lookup runs on its thread: a rebuild shows as a lookup under way.
    auto panel = make_panel(true);
    panel->refresh();
    QTRY_VERIFY(!panel->looking_up());
    // The count before the save: 0 with the namesake, 1 for Plan, 0 for Alone.
    QCOMPARE(panel->count(), change == "namesake" ? 0 : open == "Plan" ? 1 : 0);

    // A write a minute later: its update time differs from the one read.
    _store->set_clock([] { return QDateTime::currentDateTime().addSecs(60); });
    // For "none" and "archived", the note passed on is exactly the one already shown.
    Note saved = _store->get(*_open);
    if (change == "body" || change == "namesake")
        saved = _store->update(saved.id(), saved.title(), "", "rewritten");
    else if (change == "title")
        saved = _store->update(saved.id(), "Renamed", "", saved.body());
    else if (change == "archived")
        _include_archived = true;
    else if (change == "other")
        saved = _store->get(_plan);
    panel->note_saved(saved);
    // Read at once: because lookups run off thread, a rebuild is still under way here, and no
    // rebuild means looking_up() is false.
    QCOMPARE(panel->looking_up(), rebuilt);
    QTRY_VERIFY(!panel->looking_up());
    QCOMPARE(panel->count(), count);
}

QTEST_MAIN(TestBacklinksPanel)
#include "tst_backlinkspanel.moc"
