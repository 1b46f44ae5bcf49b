// The note list after saves, pins and the other window operations equals the
// list a full rebuild makes from the store, every row of it from the start.

#include "app/backlinkrows.h"
#include "app/mainwindow.h"
#include "app/notelist.h"
#include "app/notelistmodel.h"
#include "app/notelistview.h"
#include "editing/editor.h"
#include "editing/tageditor.h"
#include "editing/tagentry.h"
#include "support/windowfixture.h"

#include <QAbstractItemModelTester>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QSettings>
#include <QStringListModel>
#include <QVBoxLayout>
#include <QtTest>

#include <sqlite3.h>

namespace {

struct Entry {
    qint64 id = 0;
    QString label;
    QString tooltip;
    friend bool operator==(const Entry &, const Entry &) = default;
};

struct ListState {
    QList<Entry> entries;
    std::optional<qint64> current;
    QList<qint64> selected;
    friend bool operator==(const ListState &, const ListState &) = default;
};

char *describe(const ListState &state)
{
    QStringList lines;
    for (const Entry &entry : state.entries)
        lines << QStringLiteral("%1 %2 | %3")
                     .arg(entry.id)
                     .arg(QString(entry.label).replace('\n', " / "))
                     .arg(entry.tooltip.left(30));
    lines << QStringLiteral("current %1").arg(state.current ? *state.current : -1);
    return qstrdup(qPrintable(lines.join('\n')));
}

// The whole list, as it stands once its later slices are read.
ListState shown(const MainWindow &window)
{
    window.note_list()->note_model()->read_all();
    ListState state;
    for (int row = 0; row < window.note_list()->count(); ++row) {
        const QModelIndex item = window.note_list()->model()->index(row, 0);
        state.entries << Entry{item.data(Qt::UserRole).toLongLong(), item.data().toString(),
                               item.data(Qt::ToolTipRole).toString()};
    }
    if (const QModelIndex item = window.note_list()->currentIndex(); item.isValid())
        state.current = item.data(Qt::UserRole).toLongLong();
    for (const QModelIndex &item : window.note_list()->selectionModel()->selectedIndexes())
        state.selected << item.data(Qt::UserRole).toLongLong();
    return state;
}

// A note's label as a rebuild from its whole record makes it.
QString full_label(const Note &note)
{
    const QString language = QCoreApplication::instance()->property("interfaceLanguage").toString();
    ListDateFormatter dates(QDate::currentDate(), i18n::tr(QStringLiteral("date.today")),
                            i18n::tr(QStringLiteral("date.yesterday")), language);
    return list_label(note.pinned() != 0, dates.text(note.updated_at()), note.title(),
                      list_preview(note.body(), note.tags()));
}

// What a rebuild from the store's full notes shows, with the open note's entry current.
ListState rebuilt(MainWindow &window)
{
    ListState state;
    const QList<Note> notes =
        window.repository().list(window.search()->text(), window.current_view(),
                                 window.note_sort_by(), window.search_archived());
    for (const Note &note : notes) {
        state.entries << Entry{note.id(), full_label(note),
                               plain_tool_tip(list_tooltip(note.tags(), note.body()))};
        if (window.current_note_id() && note.id() == *window.current_note_id()) {
            state.current = note.id();
            state.selected = {note.id()};
        }
    }
    return state;
}

QStringList backlink_titles(const MainWindow &window)
{
    QStringList titles;
    for (int i = 0; i < window.backlinks_content_layout()->count(); ++i)
        if (auto *button =
                qobject_cast<QPushButton *>(window.backlinks_content_layout()->itemAt(i)->widget()))
            titles << button->text();
    return titles;
}

QStringList expected_backlink_titles(MainWindow &window)
{
    QStringList titles;
    if (window.current_note_id())
        for (const Note &note :
             window.repository().backlinks(*window.current_note_id(), window.search_archived()))
            titles << QString(note.title()).replace('&', "&&");
    return titles;
}

const QStringList TITLES = {"Alpha", "Beta", "Gamma", "alpha", "", "  Beta  ", "Delta & co"};
const QStringList TAGS = {"", "", "work", "work, idea", "idea", "zeta"};
const QStringList QUERIES = {"", "", "work", "alpha", "be", "#idea", "zzz", "text", "link"};
const QStringList VIEWS = {"all", "pinned", "archived"};

QString random_body(QRandomGenerator &random)
{
    switch (random.bounded(9)) {
    case 0:
        return QString();
    case 1:
        return QStringLiteral("text with a link to [[%1]]").arg(TITLES[random.bounded(4)]);
    case 2:
        return QStringLiteral("  \n\nlink [[ beta ]] and [[Gamma]]\nsecond line");
    case 3:
        // The first line starts past what the list reads of a body.
        return QString(200, '\n') + QStringLiteral("late text [[Alpha]]");
    case 4:
        return QStringLiteral("text ").repeated(30 + random.bounded(20));
    case 5:
        return QString(30, 'w') + QString(20, ' ') + (random.bounded(2) ? "\n" : "\nmore");
    case 6:
        return QString::fromUtf16(u"\U0001F600 emoji text ").repeated(12);
    default:
        return QStringLiteral("plain text %1").arg(random.bounded(1000));
    }
}

// The store's clock for a walk: a second later at every stamp taken, from a
// fixed start. On the system clock the stamps that tie (and so which note a
// title leads to, and where a row goes) depended on how fast the machine was.
NoteRepository::Clock stepping_clock()
{
    auto now = std::make_shared<QDateTime>(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC);
    return [now] {
        *now = now->addSecs(1);
        return *now;
    };
}

std::unique_ptr<NoteRepository> store_on(const QString &path, const NoteRepository::Clock &clock)
{
    auto store = std::make_unique<NoteRepository>(path);
    store->set_clock(clock);
    return store;
}

} // namespace

namespace QTest {
template <> char *toString(const ListState &state)
{
    return describe(state);
}
} // namespace QTest

class TestNoteListUpdate : public WindowTest {
    Q_OBJECT
private slots:
    void random_operations_data();
    void random_operations();
    void startup_lists_every_note();
    void new_search_shows_its_top();
    void search_pages_follow_updated_notes_data();
    void search_pages_follow_updated_notes();
    void rest_of_the_list_follows_the_first_screen();
    void long_view_is_read_in_the_background();
    void view_read_ahead_data();
    void view_read_ahead();
    void search_picks_rows_from_the_whole_view_data();
    void search_picks_rows_from_the_whole_view();
};

void TestNoteListUpdate::random_operations_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<QString>("sort");
    QTest::addColumn<bool>("search_archived");
    QTest::addColumn<int>("notes");
    QTest::newRow("modified") << 11u << "modified" << false << 30;
    QTest::newRow("newest, archived searched") << 12u << "newest" << true << 30;
    QTest::newRow("modified, archived searched") << 13u << "modified" << true << 30;
    QTest::newRow("newest") << 14u << "newest" << false << 30;
    // Longer than a screen: moves to and from rows whose texts are not read yet.
    QTest::newRow("modified, pages") << 15u << "modified" << false << 260;
    QTest::newRow("newest, pages") << 16u << "newest" << true << 260;
}

void TestNoteListUpdate::random_operations()
{
    QFETCH(quint32, seed);
    QFETCH(QString, sort);
    QFETCH(bool, search_archived);
    QFETCH(int, notes);
    QRandomGenerator random(seed);
    const NoteRepository::Clock clock = stepping_clock();
    {
        const auto store = store_on(_db_path, clock);
        for (int i = 0; i < notes; ++i) {
            const qint64 id = store->create(TITLES[random.bounded(TITLES.size())]).id();
            store->update(id, TITLES[random.bounded(TITLES.size())],
                          TAGS[random.bounded(TAGS.size())], random_body(random));
            if (random.bounded(6) == 0)
                store->set_pinned(id, true);
            if (random.bounded(8) == 0)
                store->set_archived(id, true);
        }
    }
    QSettings settings;
    settings.setValue("notes/sort_by", sort);
    settings.setValue("notes/search_archived", search_archived);
    settings.setValue("notes/confirm_deletion", false);
    MainWindow window(store_on(_db_path, clock));
    QCOMPARE(shown(window), rebuilt(window));

    for (int step = 0; step < 150; ++step) {
        const int operation = random.bounded(13);
        QString what;
        bool list_checked = true;
        bool backlinks_checked = false;
        switch (operation) {
        case 0:
        case 1:
            what = "edit the body, autosave";
            window.body_edit()->setPlainText(random_body(random));
            window.save_current();
            backlinks_checked = true;
            break;
        case 2:
            what = "change the title, autosave";
            window.title_edit()->setText(TITLES[random.bounded(TITLES.size())]);
            window.save_current();
            backlinks_checked = true;
            break;
        case 3:
            what = "change the tags, autosave";
            window.tags_edit()->setText(TAGS[random.bounded(TAGS.size())]);
            window.save_current();
            backlinks_checked = true;
            break;
        case 4:
            what = "pin";
            window.toggle_pinned();
            break;
        case 5:
            what = "archive or restore";
            window.toggle_archived();
            break;
        case 6:
            if (random.bounded(3) == 0) {
                what = "delete";
                window.delete_current();
            } else {
                what = "new note";
                window.new_note();
            }
            break;
        case 7: {
            what = "search";
            const QString query = QUERIES[random.bounded(QUERIES.size())];
            // The same text again changes nothing, so rebuilds nothing.
            list_checked = query != window.search()->text();
            window.search()->setText(query);
            break;
        }
        case 8:
            what = "view";
            window.set_view(VIEWS[random.bounded(VIEWS.size())]);
            break;
        case 12:
            what = "scroll to the end";
            window.note_list()->scrollToBottom();
            // Notes saved without a refresh keep their rows until the next one.
            list_checked = false;
            break;
        default: {
            // An edit left pending, then another entry chosen: the old note is
            // saved without the list being rebuilt, until the next refresh.
            what = "edit, then choose another entry";
            window.body_edit()->setPlainText(random_body(random));
            if (random.bounded(2))
                window.title_edit()->setText(TITLES[random.bounded(TITLES.size())]);
            const std::optional<qint64> before = window.current_note_id();
            if (window.note_list()->count() > 0)
                window.note_list()->setCurrentRow(random.bounded(window.note_list()->count()));
            list_checked = false;
            // Choosing the current entry again loads nothing; a pin before
            // it may have left the panel as it was (pinning never rebuilds it).
            backlinks_checked = window.current_note_id() != before;
            break;
        }
        }
        const QByteArray context = QStringLiteral("step %1: %2").arg(step).arg(what).toUtf8();
        if (list_checked) {
            const ListState now = shown(window);
            const ListState expected = rebuilt(window);
            if (now != expected) {
                qWarning("%s", context.constData());
                qDebug("NOW\n%s\nEXPECTED\n%s", describe(now), describe(expected));
            }
            QCOMPARE(now, expected);
        }
        // The completion words are kept, not read, yet match the store's tags.
        if (window.tags_edit()->entry->tag_model->stringList() != window.repository().tags())
            qWarning("%s", context.constData());
        QCOMPARE(window.tags_edit()->entry->tag_model->stringList(), window.repository().tags());
        if (backlinks_checked) {
            // Rows are built as they are scrolled to: the first ones at least.
            const QStringList built = backlink_titles(window);
            const QStringList expected = expected_backlink_titles(window);
            if (built != expected.mid(0, built.size()))
                qWarning("%s", context.constData());
            QVERIFY(built.size() >= std::min<qsizetype>(expected.size(), BacklinkRows::BATCH));
            QCOMPARE(built, expected.mid(0, built.size()));
            QCOMPARE(window.backlinks_count(), int(expected.size()));
        }
    }
}

void TestNoteListUpdate::startup_lists_every_note()
{
    qint64 deep = 0;
    {
        NoteRepository store(_db_path);
        for (int i = 0; i < 500; ++i) {
            const qint64 id = store.create(QStringLiteral("Note %1").arg(i)).id();
            if (i == 300)
                deep = id;
        }
        // Every later note is newer: the last active one is far down the list.
    }
    QSettings().setValue("notes/last_active_id", deep);
    MainWindow window(std::make_unique<NoteRepository>(_db_path));
    QCOMPARE(*window.current_note_id(), deep);
    QCOMPARE(window.note_list()->count(), 500);
    QCOMPARE(shown(window), rebuilt(window));
    QCOMPARE(window.note_list()->currentIndex().data(Qt::UserRole).toLongLong(), deep);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(window.note_list()->viewport()->rect().contains(
        window.note_list()->visualRect(window.note_list()->currentIndex())));

    // A save keeps the whole list as a rebuild makes it.
    MainWindow second(std::make_unique<NoteRepository>(_db_path));
    second.title_edit()->setText("Renamed deep note");
    second.save_current();
    QCOMPARE(shown(second), rebuilt(second));
    QCOMPARE(second.note_list()->currentIndex().data(Qt::UserRole).toLongLong(), deep);
}

void TestNoteListUpdate::new_search_shows_its_top()
{
    qint64 open = 0;
    {
        NoteRepository store(_db_path);
        for (int i = 0; i < 150; ++i) {
            const qint64 id = store.create(QStringLiteral("Note %1").arg(i)).id();
            store.update(id, QStringLiteral("Note %1").arg(i), "", "common words");
            if (i == 90)
                open = id;
        }
    }
    // The open note is listed well below the first screen.
    QSettings().setValue("notes/last_active_id", open);
    MainWindow window(std::make_unique<NoteRepository>(_db_path));
    window.resize(800, 400);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(*window.current_note_id(), open);
    QVERIFY(window.note_list()->verticalScrollBar()->value() > 0);

    // A new result starts at its best rows, the open note still highlighted.
    window.search()->setText("common");
    QCOMPARE(window.note_list()->verticalScrollBar()->value(), 0);
    QCOMPARE(window.note_list()->currentIndex().data(Qt::UserRole).toLongLong(), open);
    QCOMPARE(window.note_list()->selectionModel()->selectedIndexes().size(), 1);

    window.note_list()->scrollToBottom();
    window.search()->setText("common words");
    QCOMPARE(window.note_list()->verticalScrollBar()->value(), 0);
    QCOMPARE(window.note_list()->currentIndex().data(Qt::UserRole).toLongLong(), open);
}

void TestNoteListUpdate::search_pages_follow_updated_notes_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::newRow("starts to match") << "other words"
                                     << "a zebra";
    QTest::newRow("stops matching") << "a zebra"
                                    << "other words";
}

// A note changed to be found by a search, or no longer, far down the list
// is listed as the store finds it.
void TestNoteListUpdate::search_pages_follow_updated_notes()
{
    QFETCH(QString, before);
    QFETCH(QString, after);
    NoteRepository store(_db_path);
    // The oldest note: last in the newest-first order.
    const qint64 changed = store.create(QStringLiteral("Changed")).id();
    store.update(changed, QStringLiteral("Changed"), "", before);
    for (int i = 0; i < 300; ++i)
        store.update(store.create(QStringLiteral("Note %1").arg(i)).id(),
                     QStringLiteral("Note %1").arg(i), "", "zebra");

    NoteListModel model([&store] { return &store; });
    model.reset(
        {QStringLiteral("zebra"), QStringLiteral("all"), QStringLiteral("newest"), false},
        std::make_shared<ListDateFormatter>(QDate::currentDate(), "today", "yesterday", "en"));
    store.update(changed, QStringLiteral("Changed"), "", after);
    model.update_notes({changed});

    QList<qint64> listed, found;
    for (int row = 0; row < model.rowCount(); ++row)
        listed << model.note_id(row);
    for (const Note &note : store.list(QStringLiteral("zebra"), QStringLiteral("all"),
                                       QStringLiteral("newest"), false))
        found << note.id();
    QCOMPARE(listed, found);
}

QTEST_MAIN(TestNoteListUpdate)
// The first screen comes at once; the rest follows on the event loop, and
// whatever needs a row further down reads up to it first.
void TestNoteListUpdate::rest_of_the_list_follows_the_first_screen()
{
    NoteRepository store(_db_path);
    QList<qint64> ids;
    for (int i = 0; i < NoteListModel::FIRST_ROWS + 50; ++i)
        ids << store.create(QStringLiteral("Note %1").arg(i)).id();
    const auto dates =
        std::make_shared<ListDateFormatter>(QDate::currentDate(), "today", "yesterday", "en");
    const NoteListModel::Arguments all{QString(), QStringLiteral("all"), QStringLiteral("newest"),
                                       false};

    NoteListModel model([&store] { return &store; });
    // Rows come in a reset or after it, never as inserts inside one.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.reset(all, dates);
    QCOMPARE(model.rowCount(), NoteListModel::FIRST_ROWS);
    QVERIFY(!model.complete());
    QTRY_VERIFY(model.complete());
    QCOMPARE(model.rowCount(), ids.size());
    QCOMPARE(model.note_id(model.rowCount() - 1), ids.first());

    // The oldest note, asked for before the rest came in.
    model.reset(all, dates);
    QCOMPARE(model.find_row(ids.first()), ids.size() - 1);
    model.reset(all, dates);
    model.read_all();
    QVERIFY(model.complete());
    QCOMPARE(model.rowCount(), ids.size());

    // An update while the rest is unread lists every note once.
    model.reset(all, dates);
    store.update(ids.first(), QStringLiteral("Oldest"), "", "changed");
    model.update_notes({ids.first()});
    QCOMPARE(model.rowCount(), ids.size());
    QCOMPARE(model.row_of(ids.first()), ids.size() - 1);
}

// A view longer than the first screen and the next slice gets the rest of
// its rows from the read on another thread: whole, in the store's order, with
// pinned notes and a sort key not in the store's own form among them; a
// note written while it is read is placed once the read is in.
void TestNoteListUpdate::long_view_is_read_in_the_background()
{
    constexpr int NOTES = NoteListModel::FIRST_ROWS + NoteListModel::SLICE_ROWS + 3000;
    NoteRepository store(_db_path);
    char *error = nullptr;
    const int code = sqlite3_exec(
        store.connection(),
        "WITH RECURSIVE c(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM c WHERE i < 23099) "
        "INSERT INTO notes (title, tags, body, created_at, updated_at, pinned, archived) "
        "SELECT printf('Note %05d', i), '', 'Body ' || i, "
        "strftime('%Y-%m-%dT%H:%M:%S+00:00', 1700000000 - 7 * i, 'unixepoch'), "
        "CASE WHEN i % 1000 = 7 THEN strftime('%Y-%m-%d %H:%M:%S', 1700000000 + i, 'unixepoch') "
        "ELSE strftime('%Y-%m-%dT%H:%M:%S+00:00', 1700000000 + (i / 3) * 3, 'unixepoch') END, "
        "i % 997 = 0, i % 991 = 0 FROM c",
        nullptr, nullptr, &error);
    QVERIFY2(code == SQLITE_OK, error);
    const auto dates =
        std::make_shared<ListDateFormatter>(QDate::currentDate(), "today", "yesterday", "en");
    const auto listed = [](const NoteListModel &model) {
        QList<qint64> rows;
        for (int row = 0; row < model.rowCount(); ++row)
            rows << model.note_id(row);
        return rows;
    };
    const auto found = [&store](const NoteListModel::Arguments &arguments) {
        QList<qint64> rows;
        for (const NoteListRow &row :
             store.list_rows(arguments.query, arguments.view, arguments.sort_by, false))
            rows << row.id;
        return rows;
    };

    NoteListModel model([&store] { return &store; });
    for (const QString sort : {"modified", "newest"}) {
        const NoteListModel::Arguments all{QString(), QStringLiteral("all"), sort, false};
        model.reset(all, dates);
        QCOMPARE(model.rowCount(), NoteListModel::FIRST_ROWS);
        QVERIFY(model.reading_in_background());
        QTRY_VERIFY(model.complete());
        QVERIFY(!model.reading_in_background());
        const QList<qint64> whole = found(all);
        QVERIFY(whole.size() > NOTES - 100);
        QCOMPARE(listed(model), whole);
    }

    const NoteListModel::Arguments modified{QString(), QStringLiteral("all"),
                                            QStringLiteral("modified"), false};
    model.reset(modified, dates);
    QVERIFY(model.reading_in_background());
    // The oldest note becomes the newest, a pinned one unpinned.
    const qint64 oldest = found(modified).constLast();
    const qint64 pinned = found(modified).constFirst();
    store.update(oldest, QStringLiteral("Written meanwhile"), "", "changed");
    store.set_pinned(pinned, false);
    model.update_notes({oldest, pinned});
    QVERIFY(model.complete());
    QCOMPARE(listed(model), found(modified));

    // Taken apart from its answer, the read under way still serves the whole list.
    model.reset(modified, dates);
    model.read_all();
    QVERIFY(model.complete());
    QCOMPARE(listed(model), found(modified));
    QTRY_VERIFY(!model.reading_in_background());
    QCOMPARE(listed(model), found(modified));
}

void TestNoteListUpdate::view_read_ahead_data()
{
    QTest::addColumn<QString>("ahead_sort");
    QTest::addColumn<QString>("listed_sort");
    QTest::addColumn<QString>("written");
    QTest::addColumn<bool>("ended_first");
    const QString modified = QStringLiteral("modified"), newest = QStringLiteral("newest");
    QTest::newRow("taken over while it reads") << modified << modified << QString() << false;
    QTest::newRow("taken over once it has ended") << modified << modified << QString() << true;
    QTest::newRow("another order") << newest << modified << QString() << true;
    // Rows far below the first screen: the first screen alone shows no difference.
    QTest::newRow("last note archived meanwhile") << modified << modified << "archive" << true;
    QTest::newRow("note added meanwhile") << newest << newest << "create" << true;
    QTest::newRow("written elsewhere meanwhile") << modified << modified << "elsewhere" << true;
}

// A view read before the list is reset to it: taken over only when the
// library is as it was when the read began.
void TestNoteListUpdate::view_read_ahead()
{
    QFETCH(QString, ahead_sort);
    QFETCH(QString, listed_sort);
    QFETCH(QString, written);
    QFETCH(bool, ended_first);
    NoteRepository store(_db_path);
    char *error = nullptr;
    const int code = sqlite3_exec(
        store.connection(),
        "WITH RECURSIVE c(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM c WHERE i < 23099) "
        "INSERT INTO notes (title, tags, body, created_at, updated_at, pinned, archived) "
        "SELECT printf('Note %05d', i), '', 'Body ' || i, "
        "strftime('%Y-%m-%dT%H:%M:%S+00:00', 1700000000 + 7 * i, 'unixepoch'), "
        "strftime('%Y-%m-%dT%H:%M:%S+00:00', 1700000000 + (i / 3) * 3, 'unixepoch'), "
        "i % 997 = 0, 0 FROM c",
        nullptr, nullptr, &error);
    QVERIFY2(code == SQLITE_OK, error);
    const auto dates =
        std::make_shared<ListDateFormatter>(QDate::currentDate(), "today", "yesterday", "en");
    const NoteListModel::Arguments listed_view{QString(), QStringLiteral("all"), listed_sort,
                                               false};
    const auto found = [&store, &listed_view] {
        QList<qint64> rows;
        for (const NoteListRow &row :
             store.list_rows(QString(), listed_view.view, listed_view.sort_by, false))
            rows << row.id;
        return rows;
    };
    const QList<qint64> before = found();

    NoteListModel model([&store] { return &store; });
    model.read_ahead(QStringLiteral("all"), ahead_sort);
    QVERIFY(model.reading_in_background());
    if (ended_first)
        QTRY_VERIFY(!model.reading_in_background());
    if (written == QLatin1String("archive")) {
        store.set_archived(before.constLast(), true);
    } else if (written == QLatin1String("create")) {
        store.create(QStringLiteral("Added"));
    } else if (written == QLatin1String("elsewhere")) {
        NoteRepository other(_db_path);
        other.set_archived(before.constLast(), true);
    }
    model.reset(listed_view, dates);
    QTRY_VERIFY(model.complete());
    QTRY_VERIFY(!model.reading_in_background());
    QList<qint64> rows;
    for (int row = 0; row < model.rowCount(); ++row)
        rows << model.note_id(row);
    QCOMPARE(rows, found());
    QCOMPARE(rows == before, written.isEmpty());
}

void TestNoteListUpdate::search_picks_rows_from_the_whole_view_data()
{
    QTest::addColumn<QString>("view");
    QTest::addColumn<QString>("sort");
    QTest::addColumn<bool>("search_archived");
    QTest::addColumn<QString>("query");
    // Whether the search is whole at once, its rows taken from the view's.
    QTest::addColumn<bool>("at_once");
    QTest::newRow("word") << "all"
                          << "modified" << false << "text" << true;
    QTest::newRow("first letter") << "all"
                                  << "newest" << false << "t" << true;
    QTest::newRow("two terms") << "all"
                               << "modified" << false << "plain#text" << true;
    QTest::newRow("nothing found") << "all"
                                   << "modified" << false << "zzz" << true;
    QTest::newRow("no term") << "all"
                             << "newest" << false << "# ,," << true;
    QTest::newRow("pinned") << "pinned"
                            << "modified" << false << "te" << true;
    QTest::newRow("archived") << "archived"
                              << "newest" << false << "link" << true;
    QTest::newRow("pinned, archive search") << "pinned"
                                            << "newest" << true << "text" << true;
    // Archived notes are not among the rows of the view "all".
    QTest::newRow("archive search") << "all"
                                    << "modified" << true << "text" << false;
}

// A search in the view shown takes its rows from the view's whole list,
// brought up to date with this connection's writes; it lists what the
// store's own search lists, and reads the store again after another
// connection wrote.
void TestNoteListUpdate::search_picks_rows_from_the_whole_view()
{
    QFETCH(QString, view);
    QFETCH(QString, sort);
    QFETCH(bool, search_archived);
    QFETCH(QString, query);
    QFETCH(bool, at_once);
    QRandomGenerator random(21);
    NoteRepository store(_db_path);
    store.set_clock(stepping_clock());
    QList<qint64> ids;
    for (int i = 0; i < 3 * NoteListModel::FIRST_ROWS; ++i) {
        const qint64 id = store.create(TITLES[random.bounded(TITLES.size())]).id();
        store.update(id, TITLES[random.bounded(TITLES.size())], TAGS[random.bounded(TAGS.size())],
                     random_body(random));
        if (random.bounded(4) == 0)
            store.set_pinned(id, true);
        if (random.bounded(5) == 0)
            store.set_archived(id, true);
        ids << id;
    }
    const auto dates =
        std::make_shared<ListDateFormatter>(QDate::currentDate(), "today", "yesterday", "en");
    const NoteListModel::Arguments whole{QString(), view, sort, search_archived};
    const NoteListModel::Arguments searched{query, view, sort, search_archived};
    const auto listed = [](NoteListModel &model) {
        model.read_all();
        QList<qint64> rows;
        for (int row = 0; row < model.rowCount(); ++row)
            rows << model.note_id(row);
        return rows;
    };
    const auto found = [&store](const NoteListModel::Arguments &arguments) {
        QList<qint64> rows;
        for (const Note &note : store.list(arguments.query, arguments.view, arguments.sort_by,
                                           arguments.search_archived))
            rows << note.id();
        return rows;
    };

    NoteListModel model([&store] { return &store; });
    model.reset(whole, dates);
    QCOMPARE(listed(model), found(whole));
    // The model's own index() keeps a list model's bounds.
    const int rows = model.rowCount();
    const QModelIndex top = model.index(0);
    for (const int row : {-1, 0, rows - 1, rows, rows + 1}) {
        for (const int column : {-1, 0, 1}) {
            for (const QModelIndex &parent : {QModelIndex(), top}) {
                const QModelIndex at = model.index(row, column, parent);
                const bool inside = row >= 0 && row < rows && column == 0 && !parent.isValid();
                QCOMPARE(at.isValid(), inside);
                if (inside) {
                    QCOMPARE(at.row(), row);
                    QCOMPARE(at.column(), 0);
                    QCOMPARE(at.model(), &model);
                    QCOMPARE(at.data(Qt::UserRole).toLongLong(), model.note_id(row));
                }
            }
        }
    }
    // Written since: moved to the top, pinned, archived, deleted, created.
    store.update(ids[7], "Moved", "work", "text moved up");
    store.set_pinned(ids[8], true);
    store.set_pinned(ids[9], false);
    store.set_archived(ids[10], true);
    store.set_archived(ids[11], false);
    store.delete_note(ids[12]);
    store.update(store.create("New").id(), "New", "", "plain text, te and link");
    for (int round = 0; round < 2; ++round) {
        model.reset(searched, dates);
        QCOMPARE(model.complete(), at_once);
        QCOMPARE(listed(model), found(searched));
        model.reset(whole, dates);
        QVERIFY(model.complete());
        QCOMPARE(listed(model), found(whole));
        store.update(ids[20 + round], "Again", "", "text again");
    }

    // Another connection's write is not known note by note: the search is
    // read from the store.
    {
        NoteRepository other(_db_path);
        other.update(ids[30], "Elsewhere", "", "plain text, te and link elsewhere");
    }
    model.reset(searched, dates);
    if (found(searched).size() > NoteListModel::FIRST_ROWS)
        QVERIFY(!model.complete());
    QCOMPARE(listed(model), found(searched));
    model.reset(whole, dates);
    QCOMPARE(listed(model), found(whole));
}

#include "tst_notelistupdate.moc"
