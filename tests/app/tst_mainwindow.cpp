/*
 * Drives MainWindow against a NoteRepository on the fixture's _db_path and checks its widgets,
 * actions and shortcuts, menus, restored size, editor appearance and theme, list entries, views
 * and search, and startup choice. Tests that need notes first fill the store in a nested block, so
 * that repository is destroyed before make_window opens its own on the same file. Settings are
 * written before the window is built because the window reads them as it is constructed; several
 * tests build more than one window to read the same key in turn. view_names and listed_titles sum
 * up the view buttons and the listed notes as string lists that can be compared.
 */
#include "app/mainwindow.h"
#include "app/notelistview.h"
#include "editing/editor.h"
#include "editing/spellcheck.h"
#include "editing/tageditor.h"
#include "editing/tagentry.h"
#include "settings/settingsdialog.h"
#include "settings/switch.h"
#include "support/windowfixture.h"

#include <QAbstractButton>
#include <QAction>
#include <QButtonGroup>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSettings>
#include <QTextBrowser>
#include <QTextDocument>
#include <QToolButton>
#include <QtTest>

class TestMainWindow : public WindowTest {
    Q_OBJECT
private slots:
    void widget_tree();
    void spellcheck_word_list();
    void stored_size();
    void default_shortcuts();
    void stored_shortcuts();
    void menus();
    void editor_appearance_data();
    void editor_appearance();
    void theme();
    void list_entries();
    void multi_line_title_in_the_list();
    void views_and_search();
    void view_switch_saves_and_loads();
    void tag_search();
    void selection_outside_results();
    void startup_data();
    void startup();
    void startup_with_empty_store_data();
    void startup_with_empty_store();

private:
    std::unique_ptr<MainWindow> make_window();
};

// Builds a window on a new repository for the same file each time, so every call reads the store
// and the settings afresh.
std::unique_ptr<MainWindow> TestMainWindow::make_window()
{
    return std::make_unique<MainWindow>(std::make_unique<NoteRepository>(_db_path));
}

namespace {

// One entry per view button, from its viewName property, with "*" added to the checked one, e.g.
// "all*".
QStringList view_names(const MainWindow &window)
{
    QStringList names;
    for (QAbstractButton *button : window.view_group()->buttons())
        names << button->property("viewName").toString() + (button->isChecked() ? "*" : "");
    return names;
}

// Reads each row's note id and fetches that note's title from the repository, so the result
// ignores the date and bullet prefixes shown in the list text.
QStringList listed_titles(const MainWindow &window)
{
    QStringList titles;
    for (int row = 0; row < window.note_list()->count(); ++row) {
        const qint64 id = window.note_list()->note_id(row);
        titles << window.repository().get(id).title();
    }
    return titles;
}

} // namespace

void TestMainWindow::widget_tree()
{
    auto window = make_window();
    QCOMPARE(window->windowTitle(), "Scrivelark");
    // 760 by 500 is the floor that stored_size below expects a too-small stored size to be raised
    // to.
    QCOMPARE(window->minimumSize(), QSize(760, 500));
    QCOMPARE(view_names(*window), QStringList({"all*", "pinned", "archived"}));
    QVERIFY(window->view_group()->exclusive());
    QCOMPARE(window->add_button()->text(), "+ NEW");
    QCOMPARE(window->add_button()->toolTip(), "New note (Ctrl+N)");
    QCOMPARE(window->search()->objectName(), "search");
    QVERIFY(window->search()->isClearButtonEnabled());
    QCOMPARE(window->search()->placeholderText(), QString::fromUtf8("Search notes…"));
    QCOMPARE(window->note_list()->selectionMode(), QAbstractItemView::SingleSelection);
    QCOMPARE(window->title_edit()->objectName(), "title");
    QCOMPARE(window->body_edit()->objectName(), "body");
    QVERIFY(window->body_edit()->auto_pair_enabled());
    QCOMPARE(window->preview()->objectName(), "preview");
    QVERIFY(window->preview()->isHidden());
    QVERIFY(!window->preview()->openExternalLinks());
    QVERIFY(window->backlinks_panel()->isHidden());
    QVERIFY(window->backlinks_toggle()->isHidden());
    QCOMPARE(window->backlinks_scroll()->maximumHeight(), 180);
    QCOMPARE(window->status()->objectName(), "status");
    QCOMPARE(window->status()->textFormat(), Qt::PlainText);
    QCOMPARE(window->note_actions_button()->text(), QString::fromUtf16(u"\u22ee"));
    QCOMPARE(window->note_actions_button()->focusPolicy(), Qt::NoFocus);
    const QList<QAction *> entries = window->note_actions_menu()->actions();
    // Menu order: pin, history, separator, archive, separator, delete.
    QCOMPARE(entries.size(), 6);
    QCOMPARE(entries[0], window->pin_menu_action());
    QCOMPARE(entries[1], window->history_menu_action());
    QVERIFY(entries[2]->isSeparator());
    QCOMPARE(entries[3], window->archive_menu_action());
    QVERIFY(entries[4]->isSeparator());
    // The window's own action, with its label and shortcut.
    QCOMPARE(entries[5], window->action("delete"));
    QVERIFY(window->styleSheet().contains("viewButton"));
}

void TestMainWindow::spellcheck_word_list()
{
    {
        // An empty language setting turns spell checking off in both the window and the editor.
        QSettings().setValue("editor/spellcheck_language", QString());
        auto window = make_window();
        QVERIFY(!window->spellcheck_language());
        QVERIFY(!window->body_edit()->spellcheck_enabled());
    }
    bool english = false;
    // Looks for English among the installed word lists; without one, the rest of the test is
    // skipped.
    for (const auto &[code, name] : available_languages())
        english = english || code == "en";
    if (!english)
        QSKIP("No English word list on this machine");
    QSettings().setValue("editor/spellcheck_language", "en");
    auto window = make_window();
    QCOMPARE(window->body_edit()->spellcheck_language(), std::optional<QString>("en"));
    const QString path = window->body_edit()->personal_dictionary().value_or(QString());
    // The personal word list is kept per language, in a file named after the language code.
    QVERIFY2(path.endsWith("/dictionaries/personal-en.txt"), qPrintable(path));
}

void TestMainWindow::stored_size()
{
    const QSize available = QGuiApplication::primaryScreen()->availableGeometry().size();
    // The screen must fit 780 by 560, or the first size could not come back unchanged.
    QVERIFY(available.width() >= 780 && available.height() >= 560);
    QSettings().setValue("size", QSize(780, 560));
    QCOMPARE(make_window()->size(), QSize(780, 560));
    QSettings().setValue("size", QSize(300, 200));
    // A stored size below the minimum is raised to 760 by 500.
    QCOMPARE(make_window()->size(), QSize(760, 500));
    QSettings().setValue("size", "not a size");
    // A value that is not a size falls back to a default at least as wide as the minimum.
    QVERIFY(make_window()->size().width() >= 760);
    // Larger than the screen: fitted to its available area, never allocated as stored.
    QSettings().setValue("size", QSize(2147483647, 2147483647));
    QCOMPARE(make_window()->size(), available);
    QSettings().setValue("size", QSize(available.width() + 300, 520));
    // Only the axis that overflows is cut to the screen: the width becomes the available width and
    // the height stays 520.
    QCOMPARE(make_window()->size(), QSize(available.width(), 520));
}

void TestMainWindow::default_shortcuts()
{
    auto window = make_window();
    QStringList ids;
    QStringList keys;
    // Each id's action must also be added to the window, so its shortcut works wherever the focus
    // is.
    for (const auto &[id, action] : window->actions_by_id()) {
        ids << id;
        keys << action->shortcut().toString(QKeySequence::PortableText);
        QVERIFY(window->actions().contains(action));
    }
    QCOMPARE(ids, QStringList(
                      {"new", "find", "save", "preview", "delete", "pin", "archive", "history"}));
    QCOMPARE(keys, QStringList({"Ctrl+N", "Ctrl+F", "Ctrl+S", "Ctrl+Shift+M", "Ctrl+Backspace",
                                "Ctrl+Shift+P", "Ctrl+Shift+A", "Ctrl+Shift+H"}));
    QCOMPARE(window->action("new")->text(), "New note");
}

void TestMainWindow::stored_shortcuts()
{
    QSettings settings;
    // An empty stored string clears that shortcut; a key with no stored value keeps its default,
    // and the add button's tooltip follows the "new" shortcut.
    settings.setValue("keymap/save", QString());
    settings.setValue("keymap/find", "Ctrl+Shift+F");
    auto window = make_window();
    QVERIFY(window->action("save")->shortcut().isEmpty());
    QCOMPARE(window->action("find")->shortcut(), QKeySequence("Ctrl+Shift+F"));
    QCOMPARE(window->action("new")->shortcut(), QKeySequence("Ctrl+N"));
    QCOMPARE(window->add_button()->toolTip(), "New note (Ctrl+N)");
}

void TestMainWindow::menus()
{
    // Asks for "Ctrl+," as the new-note shortcut; the Settings entry below still carries "Ctrl+,".
    QSettings().setValue("keymap/new", "Ctrl+,");
    auto window = make_window();
    const QList<QAction *> menus = window->menuBar()->actions();
    QCOMPARE(menus.size(), 2);
    QCOMPARE(menus[0]->text(), "File");
    const QList<QAction *> file_entries = menus[0]->menu()->actions();
    QCOMPARE(file_entries.size(), 2);
    QCOMPARE(file_entries[0]->text(), QString::fromUtf8("Export Current Note…"));
    QCOMPARE(file_entries[1]->text(), QString::fromUtf8("Back Up All Notes as Markdown…"));
    QCOMPARE(menus[1]->text(), "Scrivelark");
    const QList<QAction *> app_entries = menus[1]->menu()->actions();
    QCOMPARE(app_entries.size(), 1);
    QCOMPARE(app_entries[0]->text(), QString::fromUtf8("Settings…"));
    QCOMPARE(app_entries[0]->shortcut(), QKeySequence("Ctrl+,"));
}

void TestMainWindow::editor_appearance_data()
{
    QTest::addColumn<QString>("width");
    QTest::addColumn<int>("size");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("max_width");
    QTest::addColumn<int>("applied_size");
    // "wide" is unknown and falls back to "cozy" at 850 pixels, while 40 points is lowered to 28;
    // 5 points is raised to 9; "full" removes the width limit, shown as 16777215, the largest
    // widget size.
    QTest::newRow("unknown width, too large") << "wide" << 40 << "cozy" << 850 << 28;
    QTest::newRow("too small") << "comfy" << 5 << "comfy" << 1200 << 9;
    QTest::newRow("full has no limit") << "full" << 12 << "full" << 16777215 << 12;
}

void TestMainWindow::editor_appearance()
{
    QFETCH(QString, width);
    QFETCH(int, size);
    QFETCH(QString, mode);
    QFETCH(int, max_width);
    QFETCH(int, applied_size);
    auto window = make_window();
    window->apply_editor_appearance(width, "Consolas", size);
    QCOMPARE(window->editor_width_mode(), mode);
    QCOMPARE(window->editor_content()->maximumWidth(), max_width);
    QCOMPARE(window->editor_font_size(), applied_size);
    QCOMPARE(window->editor_font_family(), "Consolas");
    // The editor and the preview get the same sheet, so both show the same font and size.
    const QString sheet = QString("font-family: \"Consolas\"; font-size: %1pt;").arg(applied_size);
    QCOMPARE(window->body_edit()->styleSheet(), sheet);
    QCOMPARE(window->preview()->styleSheet(), sheet);
    QCOMPARE(window->body_edit()->font().pointSize(), applied_size);
    // The preview's font is marked monospace.
    QCOMPARE(window->preview()->font().styleHint(), QFont::Monospace);
}

void TestMainWindow::theme()
{
    // The size limit of 28 points also applies to the value read at startup.
    QSettings().setValue("appearance/editor_font_size", 40);
    auto window = make_window();
    QCOMPARE(window->editor_font_size(), 28);
    const QString dark = window->styleSheet();
    window->apply_theme("Light");
    QCOMPARE(window->theme_name(), "Light");
    const QString light = window->styleSheet();
    QVERIFY(light != dark);
    // An unknown theme name is ignored: the name and the sheet stay those of Light.
    window->apply_theme("Solarized");
    QCOMPARE(window->theme_name(), "Light");
    QCOMPARE(window->styleSheet(), light);
}

void TestMainWindow::list_entries()
{
    {
        NoteRepository store(_db_path);
        const Note plan = store.create("Plan");
        // The body begins with a blank line, so the list shows its first line with text, while the
        // tooltip holds the whole body.
        store.update(plan.id(), "Plan", "", "  \nBuy milk and eggs\nlater");
        store.set_pinned(plan.id(), true);
        const Note tagged = store.create("<b>Tagged</b>");
        store.update(tagged.id(), "<b>Tagged</b>", "work, ideas", "");
        const Note markup = store.create("Markup");
        store.update(markup.id(), "Markup", "", "<i>not italic</i>\n<b>x</b>");
    }
    auto window = make_window();
    // Rows: pinned Plan first, then Markup, then Tagged, as the indices below rely on.
    QCOMPARE(window->note_list()->count(), 3);
    // A body that looks like HTML shows in its tooltip as written.
    const QString markup_tip =
        window->note_list()->model()->index(1, 0).data(Qt::ToolTipRole).toString();
    QTextDocument shown;
    // Read back as rich text, the tooltip gives the literal tags, so they were escaped and not
    // rendered as markup.
    shown.setHtml(markup_tip);
    QCOMPARE(shown.toPlainText(), "<i>not italic</i>\n<b>x</b>");
    const QModelIndex first = window->note_list()->model()->index(0, 0);
    // A pinned row starts with a bullet; every row shows the day, a dot, the title, and on a
    // second line the first line of the body.
    QCOMPARE(first.data().toString(),
             QString::fromUtf16(u"\u25cf TODAY  \u00b7  Plan\nBuy milk and eggs"));
    QCOMPARE(first.data(Qt::ToolTipRole).toString(), QString("  \nBuy milk and eggs\nlater"));
    const QModelIndex second = window->note_list()->model()->index(2, 0);
    // With an empty body, the second line and the tooltip show the tags; the title's markup
    // appears as plain characters.
    QCOMPARE(second.data().toString(),
             QString::fromUtf16(u"TODAY  \u00b7  <b>Tagged</b>\nwork, ideas"));
    QCOMPARE(second.data(Qt::ToolTipRole).toString(), "work, ideas");
}

// A pasted title may keep its line breaks: the list shows them as spaces, so
// every row keeps its two lines, and the stored title is left as it is.
void TestMainWindow::multi_line_title_in_the_list()
{
    {
        NoteRepository store(_db_path);
        store.create("Short");
        const Note pasted = store.create("Line one\nLine two\r\nthree");
        store.update(pasted.id(), pasted.title(), "", "body");
    }
    auto window = make_window();
    QCOMPARE(window->note_list()->count(), 2);
    // Both "\n" and "\r\n" inside the title become single spaces, so the row keeps exactly two
    // lines.
    QCOMPARE(window->note_list()->model()->index(0, 0).data().toString(),
             QString::fromUtf16(u"TODAY  \u00b7  Line one Line two three\nbody"));
    for (int row = 0; row < window->note_list()->count(); ++row)
        QCOMPARE(window->note_list()->model()->index(row, 0).data().toString().count(u'\n'), 1);
    NoteRepository store(_db_path);
    QCOMPARE(store.list().value(0).title(), QString("Line one\nLine two\r\nthree"));
}

void TestMainWindow::views_and_search()
{
    {
        NoteRepository store(_db_path);
        store.create("Groceries");
        const Note pinned = store.create("Pinned plan");
        store.set_pinned(pinned.id(), true);
        const Note archived = store.create("Old groceries");
        store.set_archived(archived.id(), true);
    }
    auto window = make_window();
    // The default view hides the archived note and lists the pinned note first.
    QCOMPARE(listed_titles(*window), QStringList({"Pinned plan", "Groceries"}));

    window->set_view("archived");
    QCOMPARE(window->current_view(), "archived");
    QCOMPARE(listed_titles(*window), QStringList({"Old groceries"}));
    // Switching view opens the first note of the new view.
    QCOMPARE(window->title_edit()->text(), "Old groceries");

    window->set_view("all");
    window->search()->setText("groc");
    // The search ignores case, yet in this view it leaves out the archived "Old groceries".
    QCOMPARE(listed_titles(*window), QStringList({"Groceries"}));
    // An empty view leaves the list empty and keeps the open note.
    window->set_view("pinned");
    QCOMPARE(window->note_list()->count(), 0);
    QCOMPARE(window->title_edit()->text(), "Pinned plan");
    window->search()->clear();
    QCOMPARE(listed_titles(*window), QStringList({"Pinned plan"}));

    // The search may also cover archived notes, in view "all" only.
    save_settings(*window,
                  [](SettingsDialog &dialog) { dialog.search_archived_switch->setChecked(true); });
    window->set_view("all");
    window->search()->setText("groceries");
    QCOMPARE(listed_titles(*window).size(), 2);
}

void TestMainWindow::view_switch_saves_and_loads()
{
    qint64 first_id = 0;
    {
        NoteRepository store(_db_path);
        first_id = store.create("First").id();
        const Note pinned = store.create("Pinned");
        store.set_pinned(pinned.id(), true);
    }
    // The stored last-active id makes the window open First at startup.
    QSettings().setValue("notes/last_active_id", first_id);
    auto window = make_window();
    QCOMPARE(*window->current_note_id(), first_id);
    // This edit is still waiting for the autosave timer; switching view must store it at once and
    // stop the timer, as the checks below show.
    window->body_edit()->setPlainText("edited before switching");
    // The clicked button is already checked by the group: set_view alone runs.
    for (QAbstractButton *button : window->view_group()->buttons()) {
        if (button->property("viewName") == "pinned")
            button->click();
    }
    QCOMPARE(window->current_view(), "pinned");
    QCOMPARE(window->title_edit()->text(), "Pinned");
    QCOMPARE(window->repository().get(first_id).body(), "edited before switching");
    QVERIFY(!window->save_timer()->isActive());

    // Clicking the checked button again moves to the view's first note.
    window->set_view("all");
    // Row 1 is First, because the pinned note sorts above it.
    window->note_list()->setCurrentRow(1);
    QCOMPARE(*window->current_note_id(), first_id);
    for (QAbstractButton *button : window->view_group()->buttons()) {
        if (button->property("viewName") == "all") {
            button->click();
            QVERIFY(button->isChecked());
        }
    }
    // Clicking the already checked "all" button keeps it checked and opens the view's first note,
    // the pinned one.
    QCOMPARE(window->title_edit()->text(), "Pinned");
}

void TestMainWindow::tag_search()
{
    {
        NoteRepository store(_db_path);
        const Note work = store.create("Work note");
        store.update(work.id(), "Work note", "work", "");
        store.create("Other");
    }
    auto window = make_window();
    window->set_view("all");
    // search_tag writes "#work" into the search box and keeps the current view; a tag_clicked
    // signal from the tag editor has the same effect.
    window->search_tag("work");
    QCOMPARE(window->search()->text(), "#work");
    QCOMPARE(window->current_view(), "all");
    QCOMPARE(listed_titles(*window), QStringList({"Work note"}));
    emit window->tags_edit()->tag_clicked("other");
    QCOMPARE(window->search()->text(), "#other");
}

void TestMainWindow::selection_outside_results()
{
    {
        NoteRepository store(_db_path);
        store.create("One");
    }
    auto window = make_window();
    const auto open = window->current_note_id();
    // Asks to select an id that is not in the list: the list is rebuilt with no current row, and
    // the open note stays the same.
    window->refresh_notes(987654);
    QCOMPARE(window->note_list()->count(), 1);
    QVERIFY(!window->note_list()->currentIndex().isValid());
    QCOMPARE(window->current_note_id(), open);
}

void TestMainWindow::startup_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("last");
    QTest::addColumn<QString>("opened");
    QTest::addColumn<bool>("created");

    // Columns: startup mode, the title stored as the last active note, the title expected to open,
    // and whether a new note is created. "last" falls back to the first listed note, pinned Alpha,
    // when the stored note is archived, deleted, unreadable or missing; "latest" opens Alpha even
    // though Beta was edited later; "new" reopens the last note if it is empty and creates one
    // otherwise; an unknown mode acts as "last".
    QTest::newRow("last: valid") << "last"
                                 << "Beta"
                                 << "Beta" << false;
    QTest::newRow("last: archived") << "last"
                                    << "Archived"
                                    << "Alpha" << false;
    QTest::newRow("last: deleted") << "last"
                                   << "Deleted"
                                   << "Alpha" << false;
    QTest::newRow("last: not a number") << "last"
                                        << "text"
                                        << "Alpha" << false;
    QTest::newRow("last: none") << "last"
                                << ""
                                << "Alpha" << false;
    QTest::newRow("latest: pinned before newer") << "latest"
                                                 << "Beta"
                                                 << "Alpha" << false;
    QTest::newRow("new: empty last note reopened") << "new"
                                                   << "Untitled"
                                                   << "Untitled" << false;
    QTest::newRow("new: other last note") << "new"
                                          << "Beta"
                                          << "Untitled" << true;
    QTest::newRow("new: archived empty note") << "new"
                                              << "Archived empty"
                                              << "Untitled" << true;
    QTest::newRow("new: none") << "new"
                               << ""
                               << "Untitled" << true;
    QTest::newRow("unknown mode means last") << "first"
                                             << "Beta"
                                             << "Beta" << false;
}

void TestMainWindow::startup()
{
    QFETCH(QString, mode);
    QFETCH(QString, last);
    QFETCH(QString, opened);
    QFETCH(bool, created);

    QHash<QString, qint64> ids;
    {
        NoteRepository store(_db_path);
        ids["Alpha"] = store.create("Alpha").id();
        ids["Beta"] = store.create("Beta").id();
        ids["Archived"] = store.create("Archived").id();
        ids["Deleted"] = store.create("Deleted").id();
        ids["Untitled"] = store.create().id();
        ids["Archived empty"] = store.create().id();
        // Tags and body hold only whitespace, so this note counts as empty for the "new" mode.
        store.update(ids["Untitled"], "Untitled", " ", "  \n");
        store.update(ids["Beta"], "Beta", "", "newer than the pinned note");
        store.set_pinned(ids["Alpha"], true);
        store.set_archived(ids["Archived"], true);
        store.set_archived(ids["Archived empty"], true);
        // Deleting one of the six notes leaves five in all and archived views together, six once a
        // note is created.
        store.delete_note(ids["Deleted"]);
    }
    QSettings settings;
    settings.setValue("notes/startup_mode", mode);
    // A non-numeric stored id has to be read as no id at all.
    if (last == "text")
        settings.setValue("notes/last_active_id", "twelve");
    else if (!last.isEmpty())
        settings.setValue("notes/last_active_id", ids[last]);

    auto window = make_window();
    QCOMPARE(window->repository().list(QString(), "all").size() +
                 window->repository().list(QString(), "archived").size(),
             5 + (created ? 1 : 0));
    QVERIFY(window->current_note_id().has_value());
    QCOMPARE(window->title_edit()->text(), opened);
    QCOMPARE(window->repository().get(*window->current_note_id()).title(), opened);
    // A created note is also titled "Untitled", so its id is checked only when no note was
    // created.
    if (!created && ids.contains(opened))
        QCOMPARE(*window->current_note_id(), ids[opened]);
    QVERIFY(window->note_list()->currentIndex().isValid());
    QCOMPARE(window->note_list()->currentIndex().data(Qt::UserRole).toLongLong(),
             *window->current_note_id());
    // The window writes the id it opened back as the last active note.
    QCOMPARE(settings.value("notes/last_active_id").toLongLong(), *window->current_note_id());
}

void TestMainWindow::startup_with_empty_store_data()
{
    QTest::addColumn<QString>("mode");
    QTest::newRow("last") << "last";
    QTest::newRow("latest") << "latest";
    QTest::newRow("new") << "new";
}

void TestMainWindow::startup_with_empty_store()
{
    QFETCH(QString, mode);
    QSettings().setValue("notes/startup_mode", mode);
    auto window = make_window();
    // On an empty store every mode ends up creating and opening a single "Untitled" note.
    QCOMPARE(window->repository().list().size(), 1);
    QVERIFY(window->current_note_id().has_value());
    QCOMPARE(window->title_edit()->text(), "Untitled");
}

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
