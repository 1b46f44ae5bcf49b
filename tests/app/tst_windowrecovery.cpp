// The library file deleted, or another moved over it, while the window types
// into it: at the first failed save the library goes to a recovery copy that
// the window goes on in, the user is told once without a box taking the
// keys, and nothing of ours is left beside the path to be replayed into
// whatever file is there.

#include "app/mainwindow.h"
#include "app/noticebar.h"
#include "editing/editor.h"
#include "support/integrity.h"
#include "support/threadhold.h"
#include "support/typekey.h"
#include "support/windowfixture.h"

#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTextCursor>
#include <QThread>
#include <QtTest>

#include <sqlite3.h>

#include <cstdio>

using Kind = ScriptedDialogs::Kind;
using test_support::ThreadHold;

class TestWindowRecovery : public WindowTest {
    Q_OBJECT
private slots:
    void typing_goes_on_in_a_recovery_copy_data();
    void typing_goes_on_in_a_recovery_copy();
    void replaced_library_found_at_close();
    void unreplaced_library_shows_no_notice();

private:
    void prepare_test() override;
    std::unique_ptr<MainWindow> make_window();
    // Deletes the library file, or moves a library of someone else's over it.
    void replace_library(bool move_over);
    // The body of note `id` and the number of notes, read from `file` on a
    // connection of its own, as the next start would read it.
    static QString raw_body(const QString &file, qint64 id);
    static QStringList raw_titles(const QString &file);

    qint64 _note_id = 0;
};

namespace {

// Types `text` into the focused widget, key by key.
void type_text(const QString &text)
{
    for (const QChar c : text)
        test_support::type_key(QString(c));
}

// Lets the pending autosave run, with what it hands to the background.
bool settle(MainWindow &window)
{
    return QTest::qWaitFor([&] {
        return !window.save_timer()->isActive() && !window.session().saving_in_background();
    });
}

bool send_close(MainWindow &window)
{
    QCloseEvent event;
    QCoreApplication::sendEvent(&window, &event);
    return event.isAccepted();
}

} // namespace

void TestWindowRecovery::prepare_test()
{
    NoteRepository store(_db_path);
    _note_id = store.update(store.create("Open").id(), "Open", "", "as loaded").id();
    QSettings().setValue("notes/last_active_id", _note_id);
}

std::unique_ptr<MainWindow> TestWindowRecovery::make_window()
{
    auto window = std::make_unique<MainWindow>(std::make_unique<NoteRepository>(_db_path));
    if (window->current_note_id() != _note_id)
        qFatal("the start-up note is not the last active one");
    window->show();
    if (!QTest::qWaitForWindowActive(window.get()))
        qFatal("the window did not become active");
    window->body_edit()->setFocus();
    window->body_edit()->moveCursor(QTextCursor::End);
    window->save_timer()->setInterval(0);
    return window;
}

void TestWindowRecovery::replace_library(bool move_over)
{
    if (!move_over) {
        QVERIFY(QFile::remove(_db_path));
        return;
    }
    const QString theirs = _folder->filePath("theirs.db");
    NoteRepository(theirs).create("Theirs");
    QVERIFY(!QFile::exists(theirs + "-wal"));
    QVERIFY(::rename(QFile::encodeName(theirs).constData(),
                     QFile::encodeName(_db_path).constData()) == 0);
}

QString TestWindowRecovery::raw_body(const QString &file, qint64 id)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(db, "SELECT body FROM notes WHERE id = ?", -1, &stmt, nullptr);
    sqlite3_bind_int64(stmt, 1, id);
    QString body = QStringLiteral("(no note)");
    if (sqlite3_step(stmt) == SQLITE_ROW)
        body = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return body;
}

QStringList TestWindowRecovery::raw_titles(const QString &file)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(db, "SELECT title FROM notes ORDER BY id", -1, &stmt, nullptr);
    QStringList titles;
    while (sqlite3_step(stmt) == SQLITE_ROW)
        titles << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return titles;
}

void TestWindowRecovery::typing_goes_on_in_a_recovery_copy_data()
{
    QTest::addColumn<bool>("move_over");
    QTest::addColumn<bool>("background");
    QTest::newRow("deleted") << false << false;
    QTest::newRow("moved over") << true << false;
    // A long note's write fails on the background thread.
    QTest::newRow("deleted, long note") << false << true;
    QTest::newRow("moved over, long note") << true << true;
}

void TestWindowRecovery::typing_goes_on_in_a_recovery_copy()
{
    QFETCH(bool, move_over);
    QFETCH(bool, background);
    auto window = make_window();
    if (background) {
        window->session().set_background_save_from(1);
        // A first write opens the background connection on the library.
        type_text(" one");
        QVERIFY(settle(*window));
        QCOMPARE(raw_body(_db_path, _note_id), "as loaded one");
        auto *thread = window->session().findChild<QThread *>("note saver");
        QVERIFY(thread);
        // The next write is handed over while the library is still there and
        // finds it gone only when it runs.
        ThreadHold hold(thread);
        type_text(" two");
        QTRY_VERIFY(window->session().saving_in_background());
        replace_library(move_over);
        hold.release();
    } else {
        type_text(" one two");
        replace_library(move_over);
    }
    QVERIFY(settle(*window));

    // No box: the bar says where the library went, and that is the store now.
    QCOMPARE(_dialogs.calls.size(), 0);
    NoticeBar *bar = window->notice_bar();
    QVERIFY(!bar->isHidden());
    const QString copy = window->repository().path();
    QVERIFY2(copy.startsWith(_folder->filePath("notes-recovered-")), qPrintable(copy));
    QVERIFY2(bar->text().contains(QDir::toNativeSeparators(copy)), qPrintable(bar->text()));
    QVERIFY2(bar->text().startsWith("Another program moved, deleted or replaced the library file " +
                                    QDir::toNativeSeparators(_db_path)),
             qPrintable(bar->text()));
    QVERIFY(!bar->action_button()->isHidden());
    QVERIFY2(window->status()->text().endsWith("Saved"), qPrintable(window->status()->text()));
    // Everything typed before the failure is in the copy at once, as a crash would find it.
    QCOMPARE(raw_body(copy, _note_id), "as loaded one two");
    // Nothing of ours is left beside the path for SQLite to replay into the file there.
    QVERIFY(!QFile::exists(_db_path + "-wal"));
    QVERIFY(!QFile::exists(_db_path + "-shm"));
    if (move_over) {
        QCOMPARE(test_support::integrity_check(_db_path), "ok");
        QCOMPARE(raw_titles(_db_path), QStringList{"Theirs"});
    } else {
        QVERIFY(!QFile::exists(_db_path));
    }

    // Typing goes on into the body and into the copy; nothing is told again.
    QCOMPARE(QApplication::focusWidget(), window->body_edit());
    type_text(" three");
    QVERIFY(settle(*window));
    QCOMPARE(window->body_edit()->toPlainText(), "as loaded one two three");
    QVERIFY2(window->status()->text().endsWith("Saved"), qPrintable(window->status()->text()));
    QCOMPARE(raw_body(copy, _note_id), "as loaded one two three");
    QCOMPARE(_dialogs.calls.size(), 0);

    // The bar's button shows the copy's folder.
    _dialogs.expect_open_url(true);
    bar->action_button()->click();
    QCOMPARE(_dialogs.last_text(Kind::OpenUrl),
             QUrl::fromLocalFile(QFileInfo(QFileInfo(copy).path()).canonicalFilePath()).toString());

    // Closing asks nothing and leaves the other file as it was put there.
    QVERIFY(send_close(*window));
    window.reset();
    QCOMPARE(_dialogs.calls.size(), 1);
    QCOMPARE(raw_body(copy, _note_id), "as loaded one two three");
    QCOMPARE(test_support::integrity_check(copy), "ok");
    if (move_over)
        QCOMPARE(raw_titles(_db_path), QStringList{"Theirs"});
    else
        QVERIFY(!QFile::exists(_db_path));
    // The next start opens what the path names: the settings are not changed.
    QVERIFY(!QSettings().contains("data/database_path"));
}

// Replaced with the last edits still waiting for the autosave: closing puts
// them in the copy and names it, as the window goes.
void TestWindowRecovery::replaced_library_found_at_close()
{
    auto window = make_window();
    window->save_timer()->setInterval(60000);
    type_text(" last words");
    replace_library(true);
    _dialogs.expect_warning();
    QVERIFY(send_close(*window));
    window.reset();
    QCOMPARE(_dialogs.calls.size(), 1);
    const QString text = _dialogs.last_text(Kind::Warning);
    const QDir folder(_folder->path());
    const QStringList copies = folder.entryList({"notes-recovered-*.db"});
    QCOMPARE(copies.size(), 1);
    const QString copy = folder.filePath(copies.first());
    QVERIFY2(text.contains(QDir::toNativeSeparators(copy)), qPrintable(text));
    QCOMPARE(raw_body(copy, _note_id), "as loaded last words");
    QVERIFY(!QFile::exists(_db_path + "-wal"));
    QCOMPARE(raw_titles(_db_path), QStringList{"Theirs"});
}

// The guard's ordinary life: saves that find the library in place tell nothing.
void TestWindowRecovery::unreplaced_library_shows_no_notice()
{
    auto window = make_window();
    type_text(" more");
    QVERIFY(settle(*window));
    QVERIFY(window->notice_bar()->isHidden());
    QCOMPARE(window->repository().path(), _db_path);
    QCOMPARE(raw_body(_db_path, _note_id), "as loaded more");
    QVERIFY(send_close(*window));
    QCOMPARE(_dialogs.calls.size(), 0);
    QCOMPARE(QDir(_folder->path()).entryList({"notes-recovered-*"}), QStringList());
}

QTEST_MAIN(TestWindowRecovery)
#include "tst_windowrecovery.moc"
