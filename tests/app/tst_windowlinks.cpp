/*
 * Tests how MainWindow follows note links, shows backlinks and renders its preview, through the
 * WindowTest fixture. Each test seeds the database at _db_path with a NoteRepository that is
 * destroyed at the end of its block, opens a window on one note, and then drives it through the
 * window's accessors. The link tests check that following a link first saves pending edits, then
 * opens the target in the "all" view with the search cleared, and that a failed lookup writes
 * nothing. The backlinks tests read the panel's layout as title buttons alternating with excerpt
 * labels. The preview tests cover focus, keys and which anchors the QTextBrowser acts on.
 */
#include "app/mainwindow.h"
#include "app/notelistview.h"
#include "app/previewrenderer.h"
#include "editing/editor.h"
#include "settings/settingsdialog.h"
#include "settings/switch.h"
#include "support/featurefixture.h"
#include "support/typekey.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QClipboard>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextBrowser>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest>

// QtTest runs each private slot as a test, and for a slot with a matching _data slot it runs the
// test once per row that the _data slot adds.
class TestWindowLinks : public WindowTest {
    Q_OBJECT
private slots:
    void link_opens_note_after_saving();
    void missing_link_changes_nothing();
    void link_to_archived_note_opens_in_all();
    void backlinks_panel_rows();
    void backlinks_toggle_collapses();
    void backlinks_panel_fits_its_rows_data();
    void backlinks_panel_fits_its_rows();
    void no_backlinks_hides_panel();
    void archived_backlinks_follow_setting();
    void clicking_backlink_opens_it_data();
    void clicking_backlink_opens_it();
    void pinning_changes_which_note_links_open();

    void preview_toggle_renders_unsaved_text();
    void preview_focus();
    void keys_in_preview_leave_body_data();
    void keys_in_preview_leave_body();
    void preview_rewrites_links_outside_code();
    void preview_ignored_links_data();
    void preview_ignored_links();
    void preview_link_opens_that_id();
    void preview_real_click_on_web_link();

private:
    QString checked_view(const MainWindow &window) const;
    // Buttons of the backlinks panel, in order.
    QList<QPushButton *> backlink_buttons(const MainWindow &window) const;
};

// Returns the viewName property of the checked button in the view group, or an empty string when
// no button is checked, so a comparison against a view name then fails instead of dereferencing
// null.
QString TestWindowLinks::checked_view(const MainWindow &window) const
{
    QAbstractButton *checked = window.view_group()->checkedButton();
    return checked ? checked->property("viewName").toString() : QString();
}

// Keeps only layout items whose widget casts to QPushButton; excerpt labels are skipped, and items
// with no widget give null, which qobject_cast passes through as null.
QList<QPushButton *> TestWindowLinks::backlink_buttons(const MainWindow &window) const
{
    QList<QPushButton *> buttons;
    for (int i = 0; i < window.backlinks_content_layout()->count(); ++i) {
        if (auto *button =
                qobject_cast<QPushButton *>(window.backlinks_content_layout()->itemAt(i)->widget()))
            buttons << button;
    }
    return buttons;
}

void TestWindowLinks::link_opens_note_after_saving()
{
    qint64 from, to;
    {
        // The store is destroyed at the end of this block, before the window opens the same
        // database file.
        NoteRepository store(_db_path);
        from = store.create("From").id();
        to = store.create("Target").id();
    }
    auto window = window_with_open_note(_db_path, from);
    // The pinned view and a search are set beforehand so the asserts can show that following a
    // link resets both.
    window->set_view("pinned");
    window->search()->setText("zzz");
    window->body_edit()->setPlainText("pending [[target]]");
    // The spaces and capitals show that the link text is matched to "Target" after trimming and
    // without regard to case.
    window->open_note_link("  TARGET ");
    // The unsaved body is already in the store, so following the link flushed the pending edit
    // before switching notes.
    QCOMPARE(window->repository().get(from).body(), "pending [[target]]");
    QCOMPARE(window->current_note_id(), to);
    QCOMPARE(window->current_view(), "all");
    QCOMPARE(checked_view(*window), "all");
    QVERIFY(window->search()->text().isEmpty());
    QCOMPARE(window->note_list()->currentIndex().data(Qt::UserRole).toLongLong(), to);
    // After that flush no autosave is left pending.
    QVERIFY(!window->save_timer()->isActive());
}

void TestWindowLinks::missing_link_changes_nothing()
{
    qint64 from;
    {
        NoteRepository store(_db_path);
        from = store.create("From").id();
    }
    auto window = window_with_open_note(_db_path, from);
    window->search()->setText("from");
    window->body_edit()->setPlainText("two words");
    NoteWriteCounter writes(window->repository().connection());
    // The braces check that the text is taken as a plain title; with no match nothing is written
    // and the edit stays pending on the autosave timer.
    window->open_note_link("Nowhere {title}");
    QCOMPARE(writes.count, 0);
    QVERIFY(window->save_timer()->isActive());
    QCOMPARE(window->current_note_id(), from);
    QCOMPARE(window->search()->text(), "from");
    // The failure message is appended after the word count and reading time; the note and the
    // search are left as they were.
    QCOMPARE(window->status()->text(),
             QString::fromUtf8("2 words · 1 min · Note not found: Nowhere {title}"));
}

void TestWindowLinks::link_to_archived_note_opens_in_all()
{
    qint64 from, archived;
    {
        NoteRepository store(_db_path);
        from = store.create("From").id();
        archived = store.create("Old").id();
        store.set_archived(archived, true);
    }
    auto window = window_with_open_note(_db_path, from);
    // An archived target still opens, and the view becomes "all", which does not list archived
    // notes, so the note is open but absent from the list.
    window->open_note_link("Old");
    QCOMPARE(window->current_note_id(), archived);
    QCOMPARE(window->current_view(), "all");
    QVERIFY(!listed_ids(*window).contains(archived));
    QCOMPARE(window->title_edit()->text(), "Old");
}

void TestWindowLinks::backlinks_panel_rows()
{
    qint64 target;
    {
        NoteRepository store(_db_path);
        target = store.create("Target").id();
        // The title holds an ampersand and HTML, and the body holds HTML, a blank line and a
        // spaced lower-case link, to test matching and literal display.
        const qint64 first = store.create("R&D <b>x</b>").id();
        store.update(first, "R&D <b>x</b>", "", "Intro <i>html</i>\n\n[[ target ]] end");
        const qint64 second = store.create("Second").id();
        store.update(second, "Second", "", "also [[Target]]");
    }
    auto window = window_with_open_note(_db_path, target);
    QVERIFY(!window->backlinks_toggle()->isHidden());
    QVERIFY(!window->backlinks_panel()->isHidden());
    // Two sources link to Target; the down arrow marks the expanded state, and the tooltip and
    // accessible name name the action a click takes.
    QCOMPARE(window->backlinks_count(), 2);
    QCOMPARE(window->backlinks_toggle()->text(), QString::fromUtf8("▾  BACKLINKS  2"));
    QCOMPARE(window->backlinks_toggle()->toolTip(), "Hide backlinks");
    QCOMPARE(window->backlinks_toggle()->accessibleName(), "Hide backlinks");

    // Newest first; each row a title button and its excerpt.
    QCOMPARE(window->backlinks_content_layout()->count(), 4);
    // "Second" was updated after the R&D note, so it comes first.
    const QList<QPushButton *> buttons = backlink_buttons(*window);
    QCOMPARE(buttons.size(), 2);
    QCOMPARE(buttons[0]->text(), "Second");
    // The "&" stays literal instead of marking a mnemonic.
    QCOMPARE(buttons[1]->text(), "R&&D <b>x</b>");
    QVERIFY(buttons[1]->property("backlinkTitle").toBool());
    // The layout runs button, label, button, label, so item 3 is the R&D note's excerpt.
    auto *excerpt = qobject_cast<QLabel *>(window->backlinks_content_layout()->itemAt(3)->widget());
    QVERIFY(excerpt);
    // The blank line collapses to one space, and the tags stay literal because the label's format
    // is plain text.
    QCOMPARE(excerpt->text(), "Intro <i>html</i> [[ target ]] end");
    QCOMPARE(excerpt->textFormat(), Qt::PlainText);
    QVERIFY(excerpt->property("backlinkExcerpt").toBool());
    QVERIFY(excerpt->wordWrap());
}

void TestWindowLinks::backlinks_panel_fits_its_rows_data()
{
    QTest::addColumn<int>("sources");
    QTest::addColumn<bool>("scrolls");
    // One or two long excerpts fit without a scroll bar; eight exceed the panel's maximum height.
    QTest::newRow("one backlink") << 1 << false;
    QTest::newRow("two backlinks") << 2 << false;
    QTest::newRow("more than the panel holds") << 8 << true;
}

// The panel is as tall as its rows, wrapped excerpts included, up to its
// maximum; only then does it scroll.
void TestWindowLinks::backlinks_panel_fits_its_rows()
{
    QFETCH(int, sources);
    QFETCH(bool, scrolls);
    qint64 target;
    {
        NoteRepository store(_db_path);
        target = store.create("Target").id();
        for (int i = 0; i < sources; ++i) {
            const QString title = QString("Source %1").arg(i);
            const qint64 source = store.create(title).id();
            // The body is long enough that its excerpt wraps at the window's width.
            store.update(source, title, "",
                         "This source note talks at some length about several things before it "
                         "finally links to [[Target]] and then keeps going with more words so "
                         "that its excerpt wraps.");
        }
    }
    auto window = window_with_open_note(_db_path, target);
    // The window is shown and exposed so widgets get real geometry, and processEvents lets pending
    // layout requests run before heights are read.
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QCoreApplication::processEvents();

    // The scroll area is found by its object name.
    QScrollArea *scroll = window->findChild<QScrollArea *>("backlinksScroll");
    QVERIFY(scroll);
    QCOMPARE(scroll->verticalScrollBar()->isVisible(), scrolls);
    if (scrolls) {
        // Once it scrolls, the area has grown to its maximum height and stops there.
        QCOMPARE(scroll->height(), scroll->maximumHeight());
        return;
    }
    // Only excerpts are QLabels inside the scroll contents; the title buttons are not.
    for (QLabel *excerpt : scroll->widget()->findChildren<QLabel *>()) {
        // Each excerpt wraps onto a second line and shows whole.
        QVERIFY(excerpt->height() >= excerpt->heightForWidth(excerpt->width()));
        // The height the label needs at its width exceeds two font lines, so the text wraps, and
        // the visible region equals the whole rect, so nothing is clipped.
        QVERIFY(excerpt->heightForWidth(excerpt->width()) > 2 * excerpt->fontMetrics().height());
        QCOMPARE(excerpt->visibleRegion().boundingRect(), excerpt->rect());
    }
}

void TestWindowLinks::backlinks_toggle_collapses()
{
    // Other links to Source, so Source also has one backlink when it is loaded later.
    qint64 target, other;
    {
        NoteRepository store(_db_path);
        target = store.create("Target").id();
        const qint64 source = store.create("Source").id();
        store.update(source, "Source", "", "[[Target]]");
        other = store.create("Other").id();
        store.update(other, "Other", "", "[[Source]]");
    }
    auto window = window_with_open_note(_db_path, target);
    // One click collapses the panel; the toggle stays visible with a right arrow and the count.
    window->backlinks_toggle()->click();
    QVERIFY(!window->backlinks_expanded());
    QVERIFY(window->backlinks_panel()->isHidden());
    QVERIFY(!window->backlinks_toggle()->isHidden());
    QCOMPARE(window->backlinks_toggle()->text(), QString::fromUtf8("▸  BACKLINKS  1"));
    QCOMPARE(window->backlinks_toggle()->toolTip(), "Show backlinks");

    // The collapsed state survives loading another note.
    window->load_note(window->repository().find_by_title("Source")->id());
    // Source's single backlink, from Other, is shown collapsed because the state is kept.
    QVERIFY(window->backlinks_panel()->isHidden());
    QCOMPARE(window->backlinks_toggle()->text(), QString::fromUtf8("▸  BACKLINKS  1"));
    // A second click expands the panel again.
    window->backlinks_toggle()->click();
    QVERIFY(!window->backlinks_panel()->isHidden());
    QCOMPARE(window->backlinks_toggle()->accessibleName(), "Hide backlinks");
}

void TestWindowLinks::no_backlinks_hides_panel()
{
    qint64 target;
    {
        NoteRepository store(_db_path);
        target = store.create("Target").id();
        const qint64 source = store.create("Source").id();
        store.update(source, "Source", "", "[[Target]]");
    }
    auto window = window_with_open_note(_db_path, target);
    QVERIFY(!window->backlinks_panel()->isHidden());
    window->load_note(window->repository().find_by_title("Source")->id());
    // Source has no backlinks, so the panel and the toggle are both hidden and the layout is
    // emptied.
    QVERIFY(window->backlinks_panel()->isHidden());
    QVERIFY(window->backlinks_toggle()->isHidden());
    QCOMPARE(window->backlinks_count(), 0);
    QCOMPARE(window->backlinks_content_layout()->count(), 0);

    // With no note open, a refresh still leaves both hidden.
    window->close_note();
    window->refresh_backlinks();
    QVERIFY(window->backlinks_panel()->isHidden());
    QVERIFY(window->backlinks_toggle()->isHidden());
}

void TestWindowLinks::archived_backlinks_follow_setting()
{
    qint64 target;
    {
        NoteRepository store(_db_path);
        target = store.create("Target").id();
        const qint64 source = store.create("Source").id();
        store.update(source, "Source", "", "[[Target]]");
        // With the default setting an archived source is not counted, so the count starts at 0.
        store.set_archived(source, true);
    }
    auto window = window_with_open_note(_db_path, target);
    QCOMPARE(window->backlinks_count(), 0);
    // Turning on the archived-search switch makes refresh_backlinks count the archived source.
    save_settings(*window,
                  [](SettingsDialog &dialog) { dialog.search_archived_switch->setChecked(true); });
    window->refresh_backlinks();
    QCOMPARE(window->backlinks_count(), 1);
}

void TestWindowLinks::clicking_backlink_opens_it_data()
{
    QTest::addColumn<bool>("archived");
    QTest::addColumn<QString>("view");
    // A source opened from a backlink appears in the view that lists it: "all" when active,
    // "archived" when archived.
    QTest::newRow("active note") << false << "all";
    QTest::newRow("archived note") << true << "archived";
}

void TestWindowLinks::clicking_backlink_opens_it()
{
    QFETCH(bool, archived);
    QFETCH(QString, view);
    qint64 target, source;
    {
        NoteRepository store(_db_path);
        target = store.create("Target").id();
        source = store.create("Source").id();
        store.update(source, "Source", "", "[[Target]]");
        store.set_archived(source, archived);
    }
    auto window = window_with_open_note(_db_path, target);
    // The archived switch is on so that the archived row also has a backlink button.
    save_settings(*window,
                  [](SettingsDialog &dialog) { dialog.search_archived_switch->setChecked(true); });
    window->refresh_backlinks();
    // Searching saves pending edits: the search comes first, so that the
    // click is what saves the new title.
    window->search()->setText("target");
    // The renamed title stays unsaved until the click.
    window->title_edit()->setText("Target renamed");

    const QList<QPushButton *> buttons = backlink_buttons(*window);
    QCOMPARE(buttons.size(), 1);
    // A QPointer becomes null when its object is deleted, so it can be checked after the panel is
    // rebuilt.
    QPointer<QPushButton> clicked = buttons.first();
    clicked->click();
    // The click saved the pending title before opening the source.
    QCOMPARE(window->repository().get(target).title(), "Target renamed");
    QCOMPARE(window->current_note_id(), source);
    QCOMPARE(window->current_view(), view);
    QCOMPARE(checked_view(*window), view);
    QVERIFY(window->search()->text().isEmpty());
    QCOMPARE(window->note_list()->currentIndex().data(Qt::UserRole).toLongLong(), source);
    // The clicked button goes once control is back in the event loop.
    QTRY_VERIFY(clicked.isNull());
}

void TestWindowLinks::pinning_changes_which_note_links_open()
{
    // Two notes titled Plan: [[Plan]] opens the one updated last.
    qint64 older, newer;
    // Ids of the linking notes, newest first, the order the panel uses.
    QList<qint64> linking;
    {
        NoteRepository store(_db_path);
        // An injected clock, started 100 seconds back and advanced by hand, gives strictly ordered
        // update times: older at t, newer at t+10, and the linking notes at t+11, t+12 and t+13.
        QDateTime now = QDateTime::currentDateTimeUtc().addSecs(-100);
        store.set_clock([&now] { return now; });
        older = store.create("Plan").id();
        now = now.addSecs(10);
        newer = store.create("Plan").id();
        for (int i = 0; i < 3; ++i) {
            now = now.addSecs(1);
            const qint64 id = store.create(QString("Linking %1").arg(i)).id();
            // Prepending reverses creation order, so the last-updated note comes first.
            linking.prepend(
                store.update(id, QString("Linking %1").arg(i), "", "see [[Plan]]").id());
        }
        // With two notes titled Plan, the title lookup returns the one updated last.
        QCOMPARE(store.find_by_title("Plan")->id(), newer);
    }
    auto window = window_with_open_note(_db_path, older);
    // The older Plan is not the one its title resolves to, so it has no backlinks and the toggle
    // is hidden.
    QCOMPARE(window->backlinks_count(), 0);
    QVERIFY(window->backlinks_toggle()->isHidden());

    // Pinning updates the note: its title's links open it now.
    window->pin_menu_action()->trigger();
    // After pinning, the title lookup returns the older note, and it takes all three backlinks.
    QCOMPARE(window->repository().find_by_title("Plan")->id(), older);
    QCOMPARE(window->backlinks_count(), 3);
    QVERIFY(!window->backlinks_toggle()->isHidden());
    QVERIFY(!window->backlinks_panel()->isHidden());
    QList<qint64> shown;
    // Button titles are mapped back to ids to check that the order matches linking.
    for (QPushButton *button : backlink_buttons(*window))
        shown << window->repository().find_by_title(button->text())->id();
    QCOMPARE(shown, linking);

    // Unpinning keeps it the note they open.
    window->pin_menu_action()->trigger();
    // Unpinning also updates the note, so it stays the one the title resolves to.
    QCOMPARE(window->backlinks_count(), 3);
    QCOMPARE(backlink_buttons(*window).size(), 3);

    // The other Plan, pinned in turn, takes them over.
    select_listed_note(*window, newer);
    QCOMPARE(window->current_note_id(), newer);
    // The newer Plan has none until it is pinned in turn.
    QCOMPARE(window->backlinks_count(), 0);
    window->pin_menu_action()->trigger();
    QCOMPARE(window->backlinks_count(), 3);
}

void TestWindowLinks::preview_toggle_renders_unsaved_text()
{
    qint64 note;
    {
        NoteRepository store(_db_path);
        note = store.create("Note").id();
    }
    auto window = window_with_open_note(_db_path, note);
    // openLinks is off, so the browser never loads a clicked URL itself; clicks reach the window
    // only through anchorClicked.
    QVERIFY(window->preview()->isHidden());
    QVERIFY(!window->preview()->openLinks());
    // The unsaved body is what gets rendered; QTRY waits in case rendering finishes later, and the
    // heading shows without its marker.
    window->body_edit()->setPlainText("# Heading just typed");
    window->toggle_preview();
    QVERIFY(!window->preview()->isHidden());
    QVERIFY(window->body_edit()->isHidden());
    QTRY_COMPARE(window->preview()->document()->toPlainText(), "Heading just typed");
    window->toggle_preview();
    QVERIFY(window->preview()->isHidden());
    QVERIFY(!window->body_edit()->isHidden());
}

void TestWindowLinks::preview_focus()
{
    qint64 note;
    {
        NoteRepository store(_db_path);
        note = store.create("Note").id();
    }
    auto window = window_with_open_note(_db_path, note);
    window->show();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    // Opening the preview from the title leaves the focus there; closing it puts the focus in the
    // body.
    window->title_edit()->setFocus();
    window->toggle_preview();
    QVERIFY(window->title_edit()->hasFocus());
    window->toggle_preview();
    QVERIFY(window->body_edit()->hasFocus());
}

void TestWindowLinks::keys_in_preview_leave_body_data()
{
    QTest::addColumn<QStringList>("keys");
    // Each row is two keys that would change the body if they reached it; the paste row uses the
    // clipboard text set below.
    QTest::newRow("letters") << QStringList{"q", "q"};
    QTest::newRow("backspace") << QStringList{"Backspace", "Delete"};
    QTest::newRow("select all, delete") << QStringList{"Ctrl+A", "Delete"};
    QTest::newRow("paste") << QStringList{"Ctrl+V", "Return"};
}

void TestWindowLinks::keys_in_preview_leave_body()
{
    QFETCH(QStringList, keys);
    qint64 note, other;
    {
        NoteRepository store(_db_path);
        other = store.update(store.create("Other").id(), "Other", "", "the other body").id();
        note = store.create("Note").id();
        store.update(note, "Note", "", "Before [[Other]] after");
    }
    QApplication::clipboard()->setText(QStringLiteral("pasted"));
    auto window = window_with_open_note(_db_path, note);
    window->show();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    // Position 6 is just after "Before", where the later "!" must land.
    QTextCursor caret = window->body_edit()->textCursor();
    caret.setPosition(6);
    window->body_edit()->setTextCursor(caret);
    window->body_edit()->setFocus();

    window->toggle_preview();
    // The preview takes the focus when it replaces a focused body.
    QVERIFY(window->preview()->hasFocus());
    for (const QString &key : std::as_const(keys))
        test_support::type_key(key);
    // The body is unchanged and the session reports no edit.
    QCOMPARE(window->body_edit()->toPlainText(), QStringLiteral("Before [[Other]] after"));
    QVERIFY(!window->session().edited());

    // Back in the body, typing goes on where the caret was.
    window->toggle_preview();
    QVERIFY(window->body_edit()->hasFocus());
    test_support::type_key(QStringLiteral("!"));
    QCOMPARE(window->body_edit()->toPlainText(), QStringLiteral("Before! [[Other]] after"));

    // A link followed in the preview leaves the focus there, not in the
    // body hidden behind it.
    window->toggle_preview();
    // Emitting anchorClicked stands for a click on a note link carrying the other note's id.
    emit window->preview()->anchorClicked(QUrl(QStringLiteral("scrivelark-note:%1").arg(other)));
    QCOMPARE(window->current_note_id(), other);
    // The focus stays in the preview, so the typed "x" does not reach the newly opened note's
    // body.
    QVERIFY(window->preview()->hasFocus());
    test_support::type_key(QStringLiteral("x"));
    QCOMPARE(window->body_edit()->toPlainText(), QStringLiteral("the other body"));
}

void TestWindowLinks::preview_rewrites_links_outside_code()
{
    qint64 note, plan;
    {
        NoteRepository store(_db_path);
        plan = store.create("Plan").id();
        note = store.create("Note").id();
        // The body holds a spaced link, a missing link, and [[Plan]] inside both an inline code
        // span and a fenced block.
        store.update(note, "Note", "",
                     "See [[ plan ]] and [[Missing]].\n\n`[[Plan]]`\n\n```\n[[Plan]]\n```\n");
    }
    auto window = window_with_open_note(_db_path, note);
    window->toggle_preview();
    // Waiting until the renderer is idle ensures the document holds the finished render.
    QTRY_VERIFY(!window->preview_renderer()->busy());
    const QString html = window->preview()->document()->toHtml();
    // Only the first link outside code becomes an anchor to Plan.
    QCOMPARE(html.count(QStringLiteral("href=\"scrivelark-note:%1\"").arg(plan)), 1);
    const QString shown = window->preview()->document()->toPlainText();
    // The link shows its own text without brackets, while the unmatched link stays literal.
    QVERIFY(shown.startsWith("See plan and [[Missing]]."));
    // Both copies inside code stay literal.
    QCOMPARE(shown.count("[[Plan]]"), 2);
}

void TestWindowLinks::preview_ignored_links_data()
{
    QTest::addColumn<QString>("url");
    // URLs the preview must ignore: another scheme, a non-numeric id, a signed id and an id with
    // no note.
    QTest::newRow("web link") << "https://example.org/";
    QTest::newRow("not a number") << "scrivelark-note:abc";
    QTest::newRow("signed number") << "scrivelark-note:+1";
    QTest::newRow("no such note") << "scrivelark-note:999";
}

void TestWindowLinks::preview_ignored_links()
{
    QFETCH(QString, url);
    qint64 note;
    {
        NoteRepository store(_db_path);
        note = store.create("Note").id();
        store.update(note, "Note", "", "Body text");
    }
    auto window = window_with_open_note(_db_path, note);
    window->toggle_preview();
    // The edit gives a fresh render as a baseline, so any later change to the document would show.
    window->body_edit()->setPlainText("Body text edited");
    QTRY_VERIFY(!window->preview_renderer()->busy());
    QCOMPARE(window->preview()->document()->toPlainText(), "Body text edited");
    const QString before = window->preview()->document()->toHtml();
    NoteWriteCounter writes(window->repository().connection());
    // No write, no note switch and an unchanged document mean the click was ignored.
    emit window->preview()->anchorClicked(QUrl(url));
    QCOMPARE(writes.count, 0);
    QCOMPARE(window->current_note_id(), note);
    QCOMPARE(window->preview()->document()->toHtml(), before);
}

void TestWindowLinks::preview_link_opens_that_id()
{
    qint64 note, older, newer;
    {
        NoteRepository store(_db_path);
        // Both notes are titled Dup and the newer one is updated, so a title lookup would pick it;
        // a link by id must open the older.
        older = store.create("Dup").id();
        newer = store.create("Dup").id();
        store.update(newer, "Dup", "", "the newer one");
        note = store.create("Note").id();
    }
    auto window = window_with_open_note(_db_path, note);
    window->toggle_preview();
    window->body_edit()->setPlainText(QStringLiteral("[old](scrivelark-note:%1)").arg(older));
    emit window->preview()->anchorClicked(QUrl(QStringLiteral("scrivelark-note:%1").arg(older)));
    // The unsaved body was saved before the other note opened.
    QCOMPARE(window->repository().get(note).body(),
             QStringLiteral("[old](scrivelark-note:%1)").arg(older));
    QCOMPARE(window->current_note_id(), older);
    QCOMPARE(window->current_view(), "all");
    // The preview stays open across the switch.
    QVERIFY(!window->preview()->isHidden());
}

void TestWindowLinks::preview_real_click_on_web_link()
{
    qint64 note;
    {
        NoteRepository store(_db_path);
        note = store.create("Note").id();
        store.update(note, "Note", "", "[web](https://example.org/)");
    }
    auto window = window_with_open_note(_db_path, note);
    // A sized, exposed window gives the preview real geometry for a mouse click.
    window->resize(900, 600);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    window->toggle_preview();
    QTRY_VERIFY(!window->preview_renderer()->busy());
    QTextBrowser *preview = window->preview();
    QTextCursor cursor(preview->document());
    // Position 1 lies inside the link text, so the centre of its cursor rect is a point over the
    // anchor.
    cursor.setPosition(1);
    const QPoint at = preview->cursorRect(cursor).center();
    QCOMPARE(preview->anchorAt(at), "https://example.org/");
    QSignalSpy clicks(preview, &QTextBrowser::anchorClicked);
    const QString before = preview->document()->toHtml();
    // A real click goes through the viewport, not a direct signal emit.
    QTest::mouseClick(preview->viewport(), Qt::LeftButton, {}, at);
    // One anchorClicked is emitted, and the unchanged document and empty source show that the
    // browser did not navigate.
    QCOMPARE(clicks.count(), 1);
    QCOMPARE(preview->document()->toHtml(), before);
    QVERIFY(preview->source().isEmpty());
}

// QTEST_MAIN supplies main; the moc include after it is needed because the Q_OBJECT class is
// declared in this .cpp.
QTEST_MAIN(TestWindowLinks)
#include "tst_windowlinks.moc"
