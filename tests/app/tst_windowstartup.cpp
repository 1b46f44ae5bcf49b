// A long note opens in steps, at start-up after the window is up and when
// clicked in the list: the window shows "Opening…", answers while the body
// arrives, takes no edits into the half-loaded note, and ends with the note
// whole and open for typing.

#include "app/mainwindow.h"
#include "app/notelistview.h"
#include "editing/editor.h"
#include "editing/tageditor.h"
#include "support/loglines.h"
#include "support/windowfixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QtTest>

#include <sqlite3.h>

#include <optional>

class TestWindowStartup : public WindowTest {
    Q_OBJECT
private slots:
    void long_note_opens_in_steps_data();
    void long_note_opens_in_steps();
    void short_note_opens_with_the_window();
    void another_note_chosen_while_opening();
    void another_note_chosen_before_the_body_is_read();

private:
    // A store with a short note and a long one, the long one last active.
    void prepare_test() override;
    std::unique_ptr<MainWindow> make_window();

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
    sqlite3_int64 now = 0, largest = 0;
    sqlite3_status64(SQLITE_STATUS_MALLOC_SIZE, &now, &largest, 1);
    auto window = std::make_unique<MainWindow>(std::move(store));
    sqlite3_status64(SQLITE_STATUS_MALLOC_SIZE, &now, &largest, 0);
    // Not a byte of the long body is read before the window is up.
    if (!clicked)
        QVERIFY2(largest < _long_body.size() / 4, qPrintable(QString::number(largest)));
    NoteWriteCounter writes(window->repository().connection());
    if (clicked) {
        window->show();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        QCOMPARE(window->current_note_id(), _short);
        int row = 0;
        while (window->note_list()->note_id(row) != _long)
            ++row;
        const QRect place =
            window->note_list()->visualRect(window->note_list()->model()->index(row, 0));
        QTest::mouseClick(window->note_list()->viewport(), Qt::LeftButton, {}, place.center());
    }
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
    QVERIFY(window->save_current());
    QVERIFY(window->repository().get(_long).body() == "Z" + _long_body);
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

QTEST_MAIN(TestWindowStartup)
#include "tst_windowstartup.moc"
