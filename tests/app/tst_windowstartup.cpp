// A long note opens in steps, at start-up after the window is up and when
// clicked in the list: the window shows "Opening…", reads the body beside
// the GUI thread, answers while it arrives, takes no edits into the
// half-loaded note, and ends with the note whole and open for typing. A note
// left while its body is read never gets it, nor does any other note.

#include "app/backlinkexcerpt.h"
#include "app/mainwindow.h"
#include "app/notelistview.h"
#include "app/noticebar.h"
#include "editing/editor.h"
#include "editing/tageditor.h"
#include "history/historydialog.h"
#include "support/loglines.h"
#include "support/windowfixture.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <QtTest>

#include <sqlite3.h>

#include <filesystem>
#include <optional>

namespace {

// Counts the rows a connection reads holding a body of at least `from`
// bytes, and those of them read from the notes rather than their
// revisions. The window's own connection is used on the GUI thread alone.
class LongBodyReads {
public:
    LongBodyReads(sqlite3 *connection, int from) : _connection(connection), _from(from)
    {
        sqlite3_trace_v2(_connection, SQLITE_TRACE_ROW, &LongBodyReads::row, this);
    }
    ~LongBodyReads() { sqlite3_trace_v2(_connection, 0, nullptr, nullptr); }
    LongBodyReads(const LongBodyReads &) = delete;
    LongBodyReads &operator=(const LongBodyReads &) = delete;
    int count = 0;
    // The statements of those read from the notes, one per row.
    QStringList from_notes;

private:
    static int row(unsigned, void *context, void *statement, void *)
    {
        auto *self = static_cast<LongBodyReads *>(context);
        auto *row = static_cast<sqlite3_stmt *>(statement);
        for (int column = 0; column < sqlite3_column_count(row); ++column) {
            if (qstrcmp(sqlite3_column_name(row, column), "body") == 0 &&
                sqlite3_column_bytes(row, column) >= self->_from) {
                ++self->count;
                if (!QByteArray(sqlite3_sql(row)).contains("note_revisions"))
                    self->from_notes << QString::fromUtf8(sqlite3_sql(row));
            }
        }
        return 0;
    }

    sqlite3 *_connection;
    int _from;
};

} // namespace

class TestWindowStartup : public WindowTest {
    Q_OBJECT
private slots:
    void long_note_opens_in_steps_data();
    void long_note_opens_in_steps();
    void short_note_opens_with_the_window();
    void another_note_chosen_while_opening();
    void another_note_chosen_before_the_body_is_read();
    void notes_chosen_while_the_body_is_read_data();
    void notes_chosen_while_the_body_is_read();
    void window_closed_while_the_body_is_read();
    void library_replaced_before_the_body_is_read();
    void data_folder_moved_while_the_body_is_read();
    void new_note_mode_reads_no_long_body_data();
    void new_note_mode_reads_no_long_body();
    void long_note_opened_from_the_window_data();
    void long_note_opened_from_the_window();
    void long_note_acted_on_beside_the_window_data();
    void long_note_acted_on_beside_the_window();
    void backlinks_of_the_note_left_not_shown_while_opening();

private:
    // A store with a short note and a long one, the long one last active.
    void prepare_test() override;
    std::unique_ptr<MainWindow> make_window();
    // Clicks the row of `note_id` in the list, as the user does.
    static void click_note(MainWindow &window, qint64 note_id);

    QString _long_body;
    qint64 _long = 0;
    qint64 _short = 0;
};

void TestWindowStartup::prepare_test()
{
    if (_long_body.isEmpty())
        _long_body = test_support::log_lines(MainWindow::STEPPED_LOAD_FROM * 3 / 2);
    NoteRepository store(_db_path);
    _short = store.create_with("Short", "", "A short note.").id();
    _long = store.create_with("Long log", "logs", _long_body).id();
    QSettings().setValue("notes/last_active_id", _long);
}

std::unique_ptr<MainWindow> TestWindowStartup::make_window()
{
    return std::make_unique<MainWindow>(std::make_unique<NoteRepository>(_db_path));
}

void TestWindowStartup::long_note_opens_in_steps_data()
{
    QTest::addColumn<bool>("clicked");
    QTest::addColumn<QString>("startup_mode");
    QTest::newRow("at start-up, last note") << false << "last";
    QTest::newRow("at start-up, latest note") << false << "latest";
    QTest::newRow("clicked in the list") << true << "last";
}

void TestWindowStartup::click_note(MainWindow &window, qint64 note_id)
{
    int row = 0;
    while (window.note_list()->note_id(row) != note_id)
        ++row;
    window.note_list()->scrollTo(window.note_list()->model()->index(row, 0));
    const QRect place = window.note_list()->visualRect(window.note_list()->model()->index(row, 0));
    QTest::mouseClick(window.note_list()->viewport(), Qt::LeftButton, {}, place.center());
}

void TestWindowStartup::long_note_opens_in_steps()
{
    QFETCH(bool, clicked);
    QFETCH(QString, startup_mode);
    QSettings().setValue("notes/startup_mode", startup_mode);
    if (startup_mode == "latest")
        QSettings().remove("notes/last_active_id");
    if (clicked)
        QSettings().setValue("notes/last_active_id", _short);
    auto store = std::make_unique<NoteRepository>(_db_path);
    // Dropped before the window: it unhooks itself from the window's connection.
    std::optional<LongBodyReads> gui_reads;
    gui_reads.emplace(store->connection(), int(_long_body.size() / 4));
    sqlite3_int64 now = 0, largest = 0;
    sqlite3_status64(SQLITE_STATUS_MALLOC_SIZE, &now, &largest, 1);
    auto window = std::make_unique<MainWindow>(std::move(store));
    sqlite3_status64(SQLITE_STATUS_MALLOC_SIZE, &now, &largest, 0);
    // Not a byte of the long body is read before the window is up.
    if (!clicked)
        QVERIFY2(largest < _long_body.size() / 4, qPrintable(QString::number(largest)));
    if (clicked) {
        window->show();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        QCOMPARE(window->current_note_id(), _short);
        // Edits of the note left are saved on the way.
        QTest::keyClicks(window->body_edit(), "Edited. ");
        click_note(*window, _long);
        QCOMPARE(window->repository().get(_short).body(), "Edited. A short note.");
    }
    NoteWriteCounter writes(window->repository().connection());
    // The click returns, and the window is built, without the body: it is
    // drawn and answers before the body is in.
    QVERIFY(window->loading());
    QVERIFY(!window->current_note_id());
    QCOMPARE(window->body_edit()->document()->characterCount(), 1);
    QCOMPARE(window->title_edit()->text(), "Long log");
    QCOMPARE(window->status()->text(), "Opening…");
    QCOMPARE(window->note_list()->note_id(window->note_list()->currentRow()), _long);
    QVERIFY(window->title_edit()->isReadOnly());
    QVERIFY(window->body_edit()->isReadOnly());
    QVERIFY(!window->tags_edit()->isEnabled());

    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    // The event loop turns while the body arrives, and keys meanwhile go nowhere.
    int turns_while_opening = 0;
    QTimer ticker;
    ticker.setInterval(0);
    connect(&ticker, &QTimer::timeout, [&] {
        if (!window->loading())
            return;
        ++turns_while_opening;
        QTest::keyClicks(window->body_edit(), "x");
        QTest::keyClicks(window->title_edit(), "y");
        QCOMPARE(window->status()->text(), "Opening…");
    });
    ticker.start();
    QTRY_VERIFY_WITH_TIMEOUT(!window->loading(), 30000);
    ticker.stop();
    QVERIFY2(turns_while_opening >= 3, qPrintable(QString::number(turns_while_opening)));
    // The body was read beside the GUI thread, never on the window's connection.
    QCOMPARE(gui_reads->count, 0);
    gui_reads.reset();

    QCOMPARE(window->current_note_id(), _long);
    QVERIFY(window->body_edit()->note_text() == _long_body);
    QCOMPARE(window->title_edit()->text(), "Long log");
    QCOMPARE(window->tags_edit()->text(), "logs");
    QVERIFY(window->status()->text().endsWith("Saved"));
    QVERIFY(!window->save_timer()->isActive());
    QVERIFY(!window->body_edit()->document()->isUndoAvailable());
    QCOMPARE(window->body_edit()->textCursor().position(), 0);
    QCOMPARE(writes.count, 0);
    QCOMPARE(QSettings().value("notes/last_active_id").toLongLong(), _long);

    // Open for typing: a key lands at the start, in every field.
    QVERIFY(!window->title_edit()->isReadOnly());
    QVERIFY(!window->body_edit()->isReadOnly());
    QVERIFY(window->tags_edit()->isEnabled());
    QTest::keyClicks(window->body_edit(), "Z");
    QVERIFY(window->save_timer()->isActive());
    // Written on the saver's thread, as its autosave would be.
    QVERIFY(window->save_current());
    QTRY_VERIFY_WITH_TIMEOUT(!window->session().saving_in_background(), 30000);
    QVERIFY(window->repository().get(_long).body() == "Z" + _long_body);
    QVERIFY(window->status()->text().endsWith("Saved"));
}

void TestWindowStartup::short_note_opens_with_the_window()
{
    QSettings().setValue("notes/last_active_id", _short);
    auto window = make_window();
    QVERIFY(!window->loading());
    QCOMPARE(window->current_note_id(), _short);
    QCOMPARE(window->body_edit()->toPlainText(), "A short note.");
    QVERIFY(window->status()->text().endsWith("Saved"));
    QVERIFY(!window->body_edit()->isReadOnly());
}

void TestWindowStartup::another_note_chosen_while_opening()
{
    auto window = make_window();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QTRY_VERIFY(window->body_edit()->document()->characterCount() > 1);
    QVERIFY(window->loading());
    // Dropped before the window: it unhooks itself from the window's connection.
    std::optional<NoteWriteCounter> writes;
    writes.emplace(window->repository().connection());
    for (int row = 0; row < window->note_list()->count(); ++row) {
        if (window->note_list()->note_id(row) == _short)
            window->note_list()->setCurrentRow(row);
    }
    QCOMPARE(window->current_note_id(), _short);
    QVERIFY(!window->loading());
    QTest::qWait(100);
    // The rest of the long body never arrives in the short note.
    QCOMPARE(window->body_edit()->note_text(), "A short note.");
    QVERIFY(!window->body_edit()->isReadOnly());
    QVERIFY(!window->title_edit()->isReadOnly());
    QVERIFY(window->tags_edit()->isEnabled());
    QVERIFY(window->status()->text().endsWith("Saved"));
    QCOMPARE(writes->count, 0);
    writes.reset();
    // Nor is the long note written from a part of its body.
    window->close();
    window.reset();
    QVERIFY(NoteRepository(_db_path).get(_long).body() == _long_body);
}

void TestWindowStartup::another_note_chosen_before_the_body_is_read()
{
    auto window = make_window();
    for (int row = 0; row < window->note_list()->count(); ++row) {
        if (window->note_list()->note_id(row) == _short)
            window->note_list()->setCurrentRow(row);
    }
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QTest::qWait(100);
    QCOMPARE(window->current_note_id(), _short);
    QVERIFY(!window->loading());
    QCOMPARE(window->body_edit()->note_text(), "A short note.");
    QVERIFY(!window->body_edit()->isReadOnly());
    QVERIFY(window->status()->text().endsWith("Saved"));
}

void TestWindowStartup::notes_chosen_while_the_body_is_read_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::newRow("a short note") << "short";
    QTest::newRow("another long note") << "other long";
    QTest::newRow("the long note again") << "long";
}

void TestWindowStartup::notes_chosen_while_the_body_is_read()
{
    QFETCH(QString, chosen);
    const QString other_body = "Other log\n" + _long_body;
    const qint64 other = NoteRepository(_db_path).create_with("Other log", "", other_body).id();
    QSettings().setValue("notes/last_active_id", _short);
    auto window = make_window();
    window->show();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    // No turn of the event loop between the clicks: the first body is
    // still being read when the next note is chosen.
    click_note(*window, _long);
    QVERIFY(window->loading());
    qint64 wanted = _long;
    QString wanted_body = _long_body;
    if (chosen == "short") {
        click_note(*window, _short);
        wanted = _short;
        wanted_body = "A short note.";
    } else if (chosen == "other long") {
        click_note(*window, other);
        wanted = other;
        wanted_body = other_body;
    } else {
        click_note(*window, _short);
        click_note(*window, _long);
    }
    // Whatever arrives meanwhile is the chosen note's, from its first line on.
    QTimer ticker;
    ticker.setInterval(0);
    connect(&ticker, &QTimer::timeout, [&] {
        const QString first = window->body_edit()->document()->firstBlock().text();
        QVERIFY2(first.isEmpty() || wanted_body.startsWith(first + u'\n') || first == wanted_body,
                 qPrintable(first));
    });
    ticker.start();
    QTRY_VERIFY_WITH_TIMEOUT(!window->loading(), 30000);
    // A read overtaken may still be answered late: it is dropped too.
    QTest::qWait(300);
    ticker.stop();
    QCOMPARE(window->current_note_id(), wanted);
    QVERIFY(window->body_edit()->note_text() == wanted_body);
    QVERIFY(!window->loading());
    QVERIFY(!window->body_edit()->isReadOnly());
    QVERIFY(window->status()->text().endsWith("Saved"));
    window->close();
    window.reset();
    NoteRepository store(_db_path);
    QVERIFY(store.get(_long).body() == _long_body);
    QVERIFY(store.get(other).body() == other_body);
    QCOMPARE(store.get(_short).body(), "A short note.");
}

void TestWindowStartup::window_closed_while_the_body_is_read()
{
    QSettings().setValue("notes/last_active_id", _short);
    auto window = make_window();
    window->show();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    click_note(*window, _long);
    QVERIFY(window->loading());
    QVERIFY(window->close());
    // The answer comes to a closed window and store: nothing fails, no
    // box is shown, nothing is written.
    QTest::qWait(1500);
    QCOMPARE(window->body_edit()->document()->characterCount(), 1);
    QVERIFY(!window->current_note_id());
    window.reset();
    NoteRepository store(_db_path);
    QVERIFY(store.get(_long).body() == _long_body);
    QCOMPARE(store.get(_short).body(), "A short note.");
}

void TestWindowStartup::library_replaced_before_the_body_is_read()
{
    // Another library with the same ids, put at the path once the window
    // is up: its note is not the one the window has open.
    const QString other_path = _folder->filePath("other.db");
    {
        NoteRepository other(other_path);
        other.create_with("Short", "", "Another library.");
        other.create_with("Long log", "logs", "Another library's note.");
    }
    auto window = make_window();
    QVERIFY(window->loading());
    const std::string path = _db_path.toStdString();
    for (const char *suffix : {"", "-wal", "-shm"}) {
        if (std::filesystem::exists(path + suffix))
            std::filesystem::rename(path + suffix, path + ".moved" + suffix);
    }
    std::filesystem::rename(other_path.toStdString(), path);
    window->show();
    QTRY_VERIFY_WITH_TIMEOUT(!window->loading(), 30000);
    QCOMPARE(window->current_note_id(), _long);
    QVERIFY(window->body_edit()->note_text() == _long_body);
}

void TestWindowStartup::data_folder_moved_while_the_body_is_read()
{
    QSettings().setValue("notes/last_active_id", _short);
    auto window = make_window();
    window->show();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    click_note(*window, _long);
    QVERIFY(window->loading());
    QVERIFY(QDir(_folder->path()).mkpath("moved"));
    const QString destination = _folder->filePath("moved/notes.db");
    _dialogs.expect_information();
    window->_relocate_database(destination, nullptr);
    QCOMPARE(window->repository().path(), destination);
    QTRY_VERIFY_WITH_TIMEOUT(!window->loading(), 30000);
    QCOMPARE(window->current_note_id(), _long);
    QVERIFY(window->body_edit()->note_text() == _long_body);
    // Open for typing, and written to the library the window moved to.
    QTest::keyClicks(window->body_edit(), "Z");
    QVERIFY(window->save_current());
    QTRY_VERIFY_WITH_TIMEOUT(!window->session().saving_in_background(), 30000);
    QVERIFY(NoteRepository(destination).get(_long).body() == "Z" + _long_body);
}

void TestWindowStartup::new_note_mode_reads_no_long_body_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<bool>("reopened");
    QTest::newRow("long") << _long_body << false;
    QTest::newRow("blank") << " \n\t " << true;
}

void TestWindowStartup::new_note_mode_reads_no_long_body()
{
    QFETCH(QString, body);
    QFETCH(bool, reopened);
    // "Untitled" without tags: only a blank body makes it a note to reopen.
    const qint64 untitled = NoteRepository(_db_path).create_with("", "", body).id();
    QSettings().setValue("notes/startup_mode", "new");
    QSettings().setValue("notes/last_active_id", untitled);
    auto store = std::make_unique<NoteRepository>(_db_path);
    QCOMPARE(store->get_head(untitled).note.title(), "Untitled");
    sqlite3_int64 now = 0, largest = 0;
    sqlite3_status64(SQLITE_STATUS_MALLOC_SIZE, &now, &largest, 1);
    auto window = std::make_unique<MainWindow>(std::move(store));
    sqlite3_status64(SQLITE_STATUS_MALLOC_SIZE, &now, &largest, 0);
    QVERIFY2(largest < _long_body.size() / 4, qPrintable(QString::number(largest)));
    QVERIFY(!window->loading());
    if (reopened) {
        QCOMPARE(window->current_note_id(), untitled);
    } else {
        QVERIFY(window->current_note_id() > untitled);
        QCOMPARE(window->body_edit()->note_text(), "");
    }
    QCOMPARE(window->title_edit()->text(), "Untitled");
    window->close();
    window.reset();
    QVERIFY(NoteRepository(_db_path).get(untitled).body() == body);
}

QTEST_MAIN(TestWindowStartup)
void TestWindowStartup::long_note_opened_from_the_window_data()
{
    QTest::addColumn<QString>("way");
    QTest::addColumn<bool>("other_chosen");
    for (const char *way : {"link in the editor", "link in the preview", "backlink",
                            "restored revision", "reloaded after a conflict"}) {
        QTest::newRow(way) << way << false;
        QTest::newRow(qPrintable(QString("%1, another note chosen meanwhile").arg(way)))
            << way << true;
    }
}

void TestWindowStartup::long_note_opened_from_the_window()
{
    QFETCH(QString, way);
    QFETCH(bool, other_chosen);
    // Only the backlink's long note links to the short one: the panel of a
    // note a long one links to reads that body for its excerpt.
    const QString linked_body = (way == "backlink" ? "[[Short]]\n" : "Linked\n") + _long_body;
    const QString theirs = "Theirs\n" + _long_body;
    qint64 linked = 0, other = 0, long_revision = 0;
    {
        NoteRepository store(_db_path);
        linked = store.create_with("Linked log", "", linked_body).id();
        other = store.create_with("Other", "", "Another note.").id();
        if (way == "restored revision") {
            store.update(_short, "Short", "", _long_body);
            long_revision = store.checkpoint(_short)->id();
            store.update(_short, "Short", "", "A short note.");
            store.checkpoint(_short);
        }
    }
    QSettings().setValue("notes/last_active_id", _short);
    auto window = make_window();
    window->show();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    QPushButton *backlink = nullptr;
    if (way == "backlink") {
        // The long linking note is looked up beside the window: its row is
        // clicked once shown, as a user would.
        QTRY_VERIFY((backlink = window->backlinks_content()->findChild<QPushButton *>()) &&
                    !window->backlinks_looking_up());
        QCOMPARE(backlink->text(), "Linked log");
    }

    qint64 wanted =
        way == "restored revision" || way == "reloaded after a conflict" ? _short : linked;
    QString wanted_body = way == "restored revision"           ? _long_body
                          : way == "reloaded after a conflict" ? theirs
                                                               : linked_body;
    if (way == "reloaded after a conflict")
        NoteRepository(_db_path).update(_short, "Short", "", theirs);

    std::optional<LongBodyReads> gui_reads;
    gui_reads.emplace(window->repository().connection(), int(_long_body.size() / 4));
    if (way == "link in the editor") {
        emit window->body_edit()->note_link_clicked("linked LOG");
    } else if (way == "link in the preview") {
        window->toggle_preview();
        emit window->preview()->anchorClicked(QUrl(QString("scrivelark-note:%1").arg(linked)));
    } else if (way == "backlink") {
        QTest::mouseClick(backlink, Qt::LeftButton);
    } else if (way == "restored revision") {
        _dialogs.expect_dialog([&](QDialog &dialog) {
            dynamic_cast<HistoryDialog &>(dialog).selected_revision_id = long_revision;
            return int(QDialog::Accepted);
        });
        window->open_history();
        // A long revision is read beside the window before the dialog shows.
        QTRY_VERIFY(window->loading());
    } else {
        QTest::keyClicks(window->body_edit(), "Mine. ");
        QVERIFY(window->save_current());
        QVERIFY(window->notice_bar()->text().contains("Short (conflict "));
    }
    // The trigger returns before the body is read: the window answers.
    QVERIFY(window->loading());
    QCOMPARE(window->status()->text(), "Opening…");
    QVERIFY(window->body_edit()->isReadOnly());
    if (other_chosen) {
        click_note(*window, other);
        wanted = other;
        wanted_body = "Another note.";
    }
    // Whatever arrives meanwhile is the wanted note's, from its first line on.
    QTimer ticker;
    ticker.setInterval(0);
    connect(&ticker, &QTimer::timeout, [&] {
        const QString first = window->body_edit()->document()->firstBlock().text();
        QVERIFY2(first.isEmpty() || wanted_body.startsWith(first + u'\n') || first == wanted_body,
                 qPrintable(first.left(80)));
    });
    ticker.start();
    QTRY_VERIFY_WITH_TIMEOUT(!window->loading(), 30000);
    // A read overtaken may still be answered late: it is dropped too.
    QTest::qWait(300);
    ticker.stop();
    QVERIFY2(gui_reads->from_notes.isEmpty(), qPrintable(gui_reads->from_notes.join(u'\n')));
    gui_reads.reset();

    QCOMPARE(window->current_note_id(), wanted);
    QVERIFY(window->body_edit()->note_text() == wanted_body);
    QVERIFY(!window->body_edit()->isReadOnly());
    QVERIFY(!window->title_edit()->isReadOnly());
    QVERIFY(window->status()->text().endsWith("Saved"));
    QCOMPARE(window->note_list()->note_id(window->note_list()->currentRow()), wanted);
    // Open for typing, and saved whole.
    if (way == "link in the preview")
        window->toggle_preview();
    QTest::keyClicks(window->body_edit(), "§");
    QVERIFY(window->save_current());
    window->close();
    window.reset();
    NoteRepository store(_db_path);
    const QString stored = store.get(wanted).body();
    QCOMPARE(stored.size(), wanted_body.size() + 1);
    QVERIFY(QString(stored).remove(stored.indexOf(u'§'), 1) == wanted_body);
    if (wanted != linked)
        QVERIFY(store.get(linked).body() == linked_body);
    if (way == "restored revision" && wanted != _short)
        QVERIFY(store.get(_short).body() == _long_body);
    if (way == "reloaded after a conflict" && wanted != _short)
        QVERIFY(store.get(_short).body() == theirs);
}

void TestWindowStartup::long_note_acted_on_beside_the_window_data()
{
    QTest::addColumn<QString>("action");
    for (const char *action : {"pin", "unpin", "archive", "restore from the archive", "history",
                               "save meeting a conflict", "backlinks of a note it links to"})
        QTest::newRow(action) << action;
}

void TestWindowStartup::long_note_acted_on_beside_the_window()
{
    QFETCH(QString, action);
    const QString linking_body = "[[Short]]\n" + _long_body;
    const QString theirs = "Theirs\n" + _long_body;
    qint64 linking = 0;
    {
        NoteRepository store(_db_path);
        if (action == "unpin")
            store.set_pinned(_long, true);
        if (action == "history")
            store.checkpoint(_long);
        if (action == "backlinks of a note it links to")
            linking = store.create_with("Linked log", "", linking_body).id();
    }
    auto window = make_window();
    window->show();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    QTRY_VERIFY_WITH_TIMEOUT(!window->loading(), 30000);
    QCOMPARE(window->current_note_id(), _long);
    if (action == "restore from the archive") {
        window->toggle_archived();
        QTRY_VERIFY_WITH_TIMEOUT(!window->session().writing_flag_in_background(), 30000);
        window->set_view("archived");
        click_note(*window, _long);
        QTRY_VERIFY_WITH_TIMEOUT(!window->loading(), 30000);
        QCOMPARE(window->current_note_id(), _long);
    }

    std::optional<LongBodyReads> gui_reads;
    gui_reads.emplace(window->repository().connection(), int(_long_body.size() / 4));
    bool history_shown = false, history_whole = false;
    if (action == "pin" || action == "unpin") {
        window->toggle_pinned();
    } else if (action == "archive" || action == "restore from the archive") {
        window->toggle_archived();
    } else if (action == "history") {
        _dialogs.expect_dialog([&](QDialog &dialog) {
            const auto &history = dynamic_cast<HistoryDialog &>(dialog);
            history_shown = true;
            // The dialog compares what is stored, as read beside the window.
            history_whole = history.note.body() == _long_body && history.revisions.size() == 1 &&
                            history.revisions.first().body() == _long_body;
            return int(QDialog::Rejected);
        });
        window->open_history();
    } else if (action == "save meeting a conflict") {
        QTest::keyClicks(window->body_edit(), "Mine. ");
        NoteRepository(_db_path).update(_long, "Long log", "logs", theirs);
        QVERIFY(window->save_current());
        // The copy is written on the saver's thread; the notice tells it once stored.
        QTRY_VERIFY_WITH_TIMEOUT(window->notice_bar()->text().contains("Long log (conflict "),
                                 30000);
    } else {
        click_note(*window, _short);
    }
    QTRY_VERIFY_WITH_TIMEOUT(!window->loading() && !window->backlinks_looking_up() &&
                                 !window->session().writing_flag_in_background() &&
                                 (action != "history" || history_shown),
                             30000);
    QTest::qWait(50);
    QVERIFY2(gui_reads->count == 0, qPrintable(gui_reads->from_notes.join(u'\n')));
    gui_reads.reset();

    // What each shows is the note as stored.
    NoteRepository store(_db_path);
    const Note stored = store.get_head(_long).note;
    if (action == "pin" || action == "unpin") {
        QCOMPARE(stored.pinned(), action == "pin" ? 1 : 0);
        QVERIFY(window->pin_menu_action()->text().startsWith(action == "pin" ? "Unpin" : "Pin"));
        QCOMPARE(window->current_note_id(), _long);
    } else if (action == "history") {
        QVERIFY(history_whole);
        QCOMPARE(window->current_note_id(), _long);
    } else if (action == "archive") {
        QCOMPARE(stored.archived(), 1);
        QCOMPARE(window->current_note_id(), _short);
    } else if (action == "restore from the archive") {
        QCOMPARE(stored.archived(), 0);
        QCOMPARE(window->current_note_id(), _long);
        QVERIFY(window->archive_menu_action()->text().startsWith("Archive"));
        QVERIFY(window->body_edit()->note_text() == _long_body);
    } else if (action == "save meeting a conflict") {
        // Both texts kept: theirs stays the note and is shown, ours is a copy.
        QVERIFY(window->body_edit()->note_text() == theirs);
        QVERIFY(store.get(_long).body() == theirs);
        const QList<Note> copies = store.list("conflict");
        QCOMPARE(copies.size(), 1);
        QVERIFY(copies.first().title().startsWith("Long log (conflict "));
        QVERIFY(copies.first().body() == "Mine. " + _long_body);
    } else if (action == "backlinks of a note it links to") {
        QCOMPARE(window->current_note_id(), _short);
        QCOMPARE(window->backlinks_count(), 1);
        const auto *title = window->backlinks_content()->findChild<QPushButton *>();
        QVERIFY(title);
        QCOMPARE(title->text(), "Linked log");
        const QList<QLabel *> excerpts = window->backlinks_content()->findChildren<QLabel *>();
        QCOMPARE(excerpts.size(), 1);
        QCOMPARE(excerpts.first()->text(), backlink_excerpt(linking_body, "Short"));
        QVERIFY(linking > 0);
    }
}

void TestWindowStartup::backlinks_of_the_note_left_not_shown_while_opening()
{
    NoteRepository(_db_path).create_with("Hub", "", "See [[Short]] and [[Long log]].");
    QSettings().setValue("notes/last_active_id", _short);
    auto window = make_window();
    window->show();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    QTRY_COMPARE(window->backlinks_count(), 1);
    QVERIFY(!window->backlinks_panel()->isHidden());

    click_note(*window, _long);
    QVERIFY(window->loading());
    // The rows of the note left never stand under this one's title.
    QVERIFY(window->backlinks_panel()->isHidden());
    QVERIFY(window->backlinks_toggle()->isHidden());
    QCOMPARE(window->backlinks_count(), 0);
    QCOMPARE(window->backlinks_content_layout()->count(), 0);

    // Its own come once it is open.
    QTRY_VERIFY_WITH_TIMEOUT(!window->loading() && !window->backlinks_looking_up(), 30000);
    QCOMPARE(window->current_note_id(), _long);
    QCOMPARE(window->backlinks_count(), 1);
    QVERIFY(!window->backlinks_panel()->isHidden());
    QCOMPARE(window->backlinks_content()->findChild<QPushButton *>()->text(), "Hub");
}

#include "tst_windowstartup.moc"
