// The window when its database changes beneath it: the file deleted, or the
// open note written by someone else. Saves fail visibly and the text stays.

#include "app/mainwindow.h"
#include "app/notelistview.h"
#include "app/noticebar.h"
#include "editing/editor.h"
#include "support/windowfixture.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QtTest>

#include <sqlite3.h>

#include <cstdio>

using Kind = ScriptedDialogs::Kind;

class TestWindowUnderneath : public WindowTest {
    Q_OBJECT
private slots:
    void deleted_database_goes_to_a_recovery_copy();
    void replaced_library_goes_to_a_recovery_copy();
    void note_changed_elsewhere_is_not_overwritten_data();
    void note_changed_elsewhere_is_not_overwritten();
    void unedited_note_changed_elsewhere_can_be_left();
    void note_deleted_elsewhere_keeps_the_text();
    void saves_in_a_row_and_after_pinning();

private:
    void prepare_test() override;
    std::unique_ptr<MainWindow> make_window();
    // Writes SQL on a connection of its own, as another program would.
    void write_elsewhere(const char *sql);
    static QString raw_body(const QString &file, qint64 id);

    qint64 _note_id = 0;
};

void TestWindowUnderneath::prepare_test()
{
    NoteRepository store(_db_path);
    _note_id = store.update(store.create("Open").id(), "Open", "", "as loaded").id();
    QSettings().setValue("notes/last_active_id", _note_id);
}

std::unique_ptr<MainWindow> TestWindowUnderneath::make_window()
{
    auto window = std::make_unique<MainWindow>(std::make_unique<NoteRepository>(_db_path));
    if (window->current_note_id() != _note_id)
        qFatal("the start-up note is not the last active one");
    return window;
}

QString TestWindowUnderneath::raw_body(const QString &file, qint64 id)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(db, "SELECT body FROM notes WHERE id = ?", -1, &stmt, nullptr);
    sqlite3_bind_int64(stmt, 1, id);
    QString body;
    if (sqlite3_step(stmt) == SQLITE_ROW)
        body = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return body;
}

void TestWindowUnderneath::write_elsewhere(const char *sql)
{
    sqlite3 *db = nullptr;
    QCOMPARE(sqlite3_open(QFile::encodeName(_db_path).constData(), &db), SQLITE_OK);
    sqlite3_busy_timeout(db, 5000);
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    sqlite3_close(db);
    QCOMPARE(rc, SQLITE_OK);
}

void TestWindowUnderneath::deleted_database_goes_to_a_recovery_copy()
{
    auto window = make_window();
    for (const char *suffix : {"", "-wal", "-shm"})
        QFile::remove(_db_path + suffix);
    window->body_edit()->setPlainText("typed after the file went");
    // The bar names a copy of the library as the window last saw it, and the
    // edits are saved there.
    QVERIFY(window->save_current());
    QCOMPARE(_dialogs.calls.size(), 0);
    const QString copy = window->repository().path();
    QVERIFY2(copy.startsWith(_folder->filePath("notes-recovered-")), qPrintable(copy));
    const QString text = window->notice_bar()->text();
    QVERIFY2(text.startsWith("Another program moved, deleted or replaced the library file"),
             qPrintable(text));
    QVERIFY2(text.contains(QDir::toNativeSeparators(copy)), qPrintable(text));
    QVERIFY2(window->status()->text().endsWith("Saved"), qPrintable(window->status()->text()));
    QCOMPARE(window->body_edit()->toPlainText(), "typed after the file went");
    QCOMPARE(window->current_note_id(), _note_id);
    QCOMPARE(raw_body(copy, _note_id), QString("typed after the file went"));
}

// Another file moved over the library: the bar names a copy of the library
// as the window last saw it, the edits go on there, and closing leaves the
// new file as it was put there.
void TestWindowUnderneath::replaced_library_goes_to_a_recovery_copy()
{
    const QString theirs = _folder->filePath("theirs.db");
    NoteRepository(theirs).create("Theirs");
    auto window = make_window();
    _dialogs.clear();
    QVERIFY(::rename(QFile::encodeName(theirs).constData(),
                     QFile::encodeName(_db_path).constData()) == 0);
    window->body_edit()->setPlainText("typed after the file was replaced");
    QVERIFY(window->save_current());
    QCOMPARE(_dialogs.calls.size(), 0);
    const QString text = window->notice_bar()->text();
    QVERIFY2(text.startsWith("Another program moved, deleted or replaced the library file"),
             qPrintable(text));
    const QString copy = window->repository().path();
    QVERIFY2(copy.startsWith(_folder->filePath("notes-recovered-")), qPrintable(copy));
    QVERIFY2(text.contains(QDir::toNativeSeparators(copy)), qPrintable(text));
    QCOMPARE(raw_body(copy, _note_id), QString("typed after the file was replaced"));
    // Told once; the next save adds nothing and goes to the copy.
    window->body_edit()->setPlainText("typed later");
    QVERIFY(window->save_current());
    QCOMPARE(_dialogs.calls.size(), 0);
    QCOMPARE(window->notice_bar()->text(), text);
    QCOMPARE(raw_body(copy, _note_id), QString("typed later"));

    window->close();
    window.reset();
    QCOMPARE(_dialogs.calls.size(), 0);
    QVERIFY(!QFile::exists(_db_path + "-wal"));
    QVERIFY(QFile::exists(_db_path + "-wal.orphan"));
    NoteRepository after(_db_path);
    QCOMPARE(after.list().size(), 1);
    QCOMPARE(after.list().first().title(), QString("Theirs"));
}

void TestWindowUnderneath::note_changed_elsewhere_is_not_overwritten_data()
{
    QTest::addColumn<QString>("sql");
    QTest::newRow("with a stamp of its own")
        << "UPDATE notes SET body = 'written elsewhere', updated_at = '2030-01-01T00:00:00+00:00'";
    // Within the second of the last save, or leaving the stamp alone: found all the same.
    QTest::newRow("stamp untouched") << "UPDATE notes SET body = 'written elsewhere'";
}

void TestWindowUnderneath::note_changed_elsewhere_is_not_overwritten()
{
    QFETCH(QString, sql);
    auto window = make_window();
    _dialogs.clear();
    write_elsewhere(sql.toUtf8().constData());
    window->body_edit()->setPlainText("typed here");
    QVERIFY(window->save_current());

    // Both texts are kept: the other version stays the note and is shown,
    // the typed text is a new note, and the notice bar says where it is.
    QCOMPARE(window->repository().get(_note_id).body(), "written elsewhere");
    QCOMPARE(window->current_note_id(), _note_id);
    QCOMPARE(window->body_edit()->toPlainText(), "written elsewhere");
    const QList<Note> notes = window->repository().list();
    QCOMPARE(notes.size(), 2);
    const Note copy = notes.at(0).id() == _note_id ? notes.at(1) : notes.at(0);
    QCOMPARE(copy.body(), "typed here");
    QVERIFY2(QRegularExpression("^Open \\(conflict \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d\\)$")
                 .match(copy.title())
                 .hasMatch(),
             qPrintable(copy.title()));
    QVERIFY(_dialogs.calls.isEmpty());
    QVERIFY(!window->notice_bar()->isHidden());
    QCOMPARE(window->notice_bar()->text(),
             QStringLiteral("Another program changed “Open” while you were editing it. Its "
                            "version stays in the note; your text was saved as “%1”.")
                 .arg(copy.title()));
    QList<qint64> listed;
    for (int row = 0; row < window->note_list()->count(); ++row)
        listed << window->note_list()->note_id(row);
    QVERIFY(listed.contains(copy.id()));

    // Typing on saves over the version shown.
    window->body_edit()->setPlainText("typed after the conflict");
    QVERIFY(window->save_current());
    QCOMPARE(window->repository().get(_note_id).body(), "typed after the conflict");
    QCOMPARE(window->repository().list().size(), 2);
}

void TestWindowUnderneath::note_deleted_elsewhere_keeps_the_text()
{
    auto window = make_window();
    _dialogs.clear();
    write_elsewhere("DELETE FROM notes");
    window->body_edit()->setPlainText("typed here");
    QVERIFY(window->save_current());

    const QList<Note> notes = window->repository().list();
    QCOMPARE(notes.size(), 1);
    QCOMPARE(notes.at(0).body(), "typed here");
    QCOMPARE(window->current_note_id(), notes.at(0).id());
    QCOMPARE(window->body_edit()->toPlainText(), "typed here");
    QVERIFY(_dialogs.calls.isEmpty());
    QCOMPARE(window->notice_bar()->text(),
             QStringLiteral("Another program deleted the note while you were editing it. Your "
                            "text was saved as “%1”, open now.")
                 .arg(notes.at(0).title()));
}

void TestWindowUnderneath::unedited_note_changed_elsewhere_can_be_left()
{
    auto window = make_window();
    const qint64 other = window->repository().create("Other").id();
    window->refresh_notes();
    write_elsewhere("UPDATE notes SET body = 'written elsewhere', "
                    "updated_at = '2030-01-01T00:00:00+00:00' WHERE title = 'Open'");
    // Nothing was typed here: leaving the note writes nothing, so nothing is refused.
    QVERIFY(window->save_current(false));
    window->load_note(other);
    QCOMPARE(window->current_note_id(), other);
    QCOMPARE(window->repository().get(_note_id).body(), "written elsewhere");
}

void TestWindowUnderneath::saves_in_a_row_and_after_pinning()
{
    auto window = make_window();
    // Each write gets a stamp of its own, so a stamp left behind would show.
    auto now = std::make_shared<QDateTime>(QDateTime::currentDateTimeUtc().addDays(1));
    window->repository().set_clock([now] {
        *now = now->addSecs(1);
        return *now;
    });
    for (const QString body : {"one", "two"}) {
        window->body_edit()->setPlainText(body);
        QVERIFY2(window->save_current(), qPrintable(window->status()->text()));
    }
    window->toggle_pinned();
    QVERIFY(window->repository().get(_note_id).pinned());
    window->body_edit()->setPlainText("after pinning");
    QVERIFY2(window->save_current(), qPrintable(window->status()->text()));
    QCOMPARE(window->repository().get(_note_id).body(), "after pinning");
}

QTEST_MAIN(TestWindowUnderneath)
#include "tst_windowunderneath.moc"
