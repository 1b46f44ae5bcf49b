// The memory a large note took is given back to the system once the window
// has left it, and nothing is asked of the system when only small notes were
// shown.

#include "app/application.h"
#include "app/mainwindow.h"
#include "app/memoryrelease.h"
#include "app/notelistview.h"
#include "editing/editor.h"
#include "support/loglines.h"
#include "support/windowfixture.h"

#include <QFile>
#include <QSettings>
#include <QtTest>

namespace {

// The memory this process holds now, in MB.
double resident_mb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).simplified().split(' ').value(0).toDouble() / 1024.0;
    return -1;
}

void select_note(MainWindow &window, qint64 note_id)
{
    NoteListView *list = window.note_list();
    for (int row = 0; row < list->count(); ++row)
        if (list->note_id(row) == note_id)
            list->setCurrentRow(row);
    // A long note comes in over several turns.
    QTRY_COMPARE_WITH_TIMEOUT(window.current_note_id(), std::optional<qint64>(note_id), 30000);
}

} // namespace

class TestMemoryRelease : public WindowTest {
    Q_OBJECT
private slots:
    void released_only_after_a_large_note_data();
    void released_only_after_a_large_note();
    void large_note_memory_is_given_back_data();
    void large_note_memory_is_given_back();

private:
    void prepare_test() override;

    qint64 _small = 0;
    qint64 _other_small = 0;
    qint64 _large = 0;
};

void TestMemoryRelease::prepare_test()
{
    NoteRepository store(_db_path);
    _small = store.update(store.create("Small").id(), "Small", "", "A few words.").id();
    _other_small = store.update(store.create("Other").id(), "Other", "", "Other words.").id();
    _large = store
                 .update(store.create("Large").id(), "Large", "",
                         test_support::log_lines(MemoryRelease::LARGE_NOTE_CHARACTERS + 10))
                 .id();
}

void TestMemoryRelease::released_only_after_a_large_note_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<bool>("released");
    QTest::newRow("large to small") << "large"
                                    << "small" << true;
    QTest::newRow("small to small") << "small"
                                    << "other" << false;
    QTest::newRow("small to large") << "small"
                                    << "large" << false;
}

void TestMemoryRelease::released_only_after_a_large_note()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(bool, released);
    const auto id_of = [this](const QString &name) {
        return name == "large" ? _large : name == "small" ? _small : _other_small;
    };
    QSettings().setValue("notes/last_active_id", id_of(from));
    MainWindow window(std::make_unique<NoteRepository>(_db_path));
    // A large start-up note arrives in steps after the window is made.
    QTRY_VERIFY(!window.loading());
    QCOMPARE(window.current_note_id(), id_of(from));
    QVERIFY(!window.releasing_memory());
    select_note(window, id_of(to));
    QCOMPARE(window.releasing_memory(), released);
    // The release runs on its own, once.
    QTRY_VERIFY_WITH_TIMEOUT(!window.releasing_memory(), 5 * MemoryRelease::DELAY_MS);
}

void TestMemoryRelease::large_note_memory_is_given_back_data()
{
    QTest::addColumn<bool>("edited");
    QTest::newRow("read") << false;
    // Its autosave runs on a thread of its own, where the full-text index
    // takes as much again for the note's words.
    QTest::newRow("edited") << true;
}

void TestMemoryRelease::large_note_memory_is_given_back()
{
#if defined(__SANITIZE_ADDRESS__)
    // Its allocator keeps freed blocks aside to catch late use, and takes no
    // glibc setting: what the process holds says nothing of ours.
    QSKIP("AddressSanitizer keeps its own memory");
#endif
    QFETCH(bool, edited);
    const qsizetype length = qsizetype(16) << 20;
    NoteRepository(_db_path).update(_large, "Large", "", test_support::log_lines(length));
    QSettings().setValue("notes/last_active_id", _small);
    MainWindow window(std::make_unique<NoteRepository>(_db_path));
    window.resize(900, 600);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTest::qWait(50);
    // Not what earlier tests left behind.
    release_freed_memory();
    const double before = resident_mb();
    select_note(window, _large);
    QTest::qWait(50);
    const double with_large = resident_mb();
    QVERIFY2(with_large - before > 30, qPrintable(QString::number(with_large - before)));
    if (edited) {
        window.body_edit()->setFocus();
        QTest::keyClick(window.body_edit(), 'x');
        QTRY_VERIFY_WITH_TIMEOUT(window.session().saving_in_background(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!window.session().saving_in_background(), 60000);
        QVERIFY(!window.session().edited());
    }
    select_note(window, _small);
    QTRY_VERIFY_WITH_TIMEOUT(!window.releasing_memory(), 5 * MemoryRelease::DELAY_MS);
    QTest::qWait(50);
    const double after = resident_mb();
    const auto figures = [&](double now) {
        return QStringLiteral("%1 MB before, %2 MB with the large note, %3 MB after")
            .arg(before)
            .arg(with_large)
            .arg(now);
    };
    // What the large note took is gone again, but for a little.
    QVERIFY2(after - before < (with_large - before) / 4, qPrintable(figures(after)));
    // Nothing freed stays with a thread's heap. Asked again once the window
    // is still, so that what a busy machine freed late goes too; what stays
    // (the window's caches) is well below the body's own size, and a saving
    // thread that kept the index's words for it would hold as much again.
    release_freed_memory();
    const double trimmed = resident_mb();
    const double body_mb = double(length) * sizeof(char16_t) / 1048576.0;
    QVERIFY2(trimmed - before < body_mb * 2 / 3, qPrintable(figures(trimmed)));
}

// As the program keeps its memory, set before the application object starts
// threads that would keep heaps of their own.
int main(int argc, char **argv)
{
    configure_memory();
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestMemoryRelease test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_memoryrelease.moc"
