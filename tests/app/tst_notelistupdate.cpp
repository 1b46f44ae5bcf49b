// The note list after saves, pins and the other window operations equals the
// list a full rebuild makes from the store, and start-up lists the first
// screen before the rest.

#include "app/mainwindow.h"
#include "app/notelist.h"
#include "editing/editor.h"
#include "editing/tageditor.h"
#include "support/windowfixture.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSettings>
#include <QVBoxLayout>
#include <QtTest>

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

ListState shown(const MainWindow &window)
{
    ListState state;
    for (int row = 0; row < window.note_list()->count(); ++row) {
        const QListWidgetItem *item = window.note_list()->item(row);
        state.entries << Entry{item->data(Qt::UserRole).toLongLong(), item->text(),
                               item->toolTip()};
    }
    if (const QListWidgetItem *item = window.note_list()->currentItem())
        state.current = item->data(Qt::UserRole).toLongLong();
    for (const QListWidgetItem *item : window.note_list()->selectedItems())
        state.selected << item->data(Qt::UserRole).toLongLong();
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

} // namespace

namespace QTest {
template <> char *toString(const ListState &state)
{
    return describe(state);
}
} // namespace QTest

class TestNoteListUpdate : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void random_operations_data();
    void random_operations();
    void startup_lists_first_screen_then_the_rest();

private:
    std::unique_ptr<QTemporaryDir> _folder;
    QString _db_path;
    ScriptedDialogs _dialogs;
};

void TestNoteListUpdate::initTestCase()
{
    prepare_window_tests();
    set_dialogs(&_dialogs);
}

void TestNoteListUpdate::init()
{
    clear_window_settings();
    _folder = std::make_unique<QTemporaryDir>();
    _db_path = _folder->filePath("notes.db");
}

void TestNoteListUpdate::random_operations_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<QString>("sort");
    QTest::addColumn<bool>("search_archived");
    QTest::newRow("modified") << 11u << "modified" << false;
    QTest::newRow("newest, archived searched") << 12u << "newest" << true;
    QTest::newRow("modified, archived searched") << 13u << "modified" << true;
    QTest::newRow("newest") << 14u << "newest" << false;
}

void TestNoteListUpdate::random_operations()
{
    QFETCH(quint32, seed);
    QFETCH(QString, sort);
    QFETCH(bool, search_archived);
    QRandomGenerator random(seed);
    {
        NoteRepository store(_db_path);
        for (int i = 0; i < 30; ++i) {
            const qint64 id = store.create(TITLES[random.bounded(TITLES.size())]).id();
            store.update(id, TITLES[random.bounded(TITLES.size())],
                         TAGS[random.bounded(TAGS.size())], random_body(random));
            if (random.bounded(6) == 0)
                store.set_pinned(id, true);
            if (random.bounded(8) == 0)
                store.set_archived(id, true);
        }
    }
    QSettings settings;
    settings.setValue("notes/sort_by", sort);
    settings.setValue("notes/search_archived", search_archived);
    settings.setValue("notes/confirm_deletion", false);
    MainWindow window(std::make_unique<NoteRepository>(_db_path));
    QCOMPARE(shown(window), rebuilt(window));

    for (int step = 0; step < 150; ++step) {
        const int operation = random.bounded(12);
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
            if (now != expected)
                qWarning("%s", context.constData());
            QCOMPARE(now, expected);
        }
        if (backlinks_checked) {
            if (backlink_titles(window) != expected_backlink_titles(window))
                qWarning("%s", context.constData());
            QCOMPARE(backlink_titles(window), expected_backlink_titles(window));
            QCOMPARE(window.backlinks_count(), int(expected_backlink_titles(window).size()));
        }
    }
}

void TestNoteListUpdate::startup_lists_first_screen_then_the_rest()
{
    qint64 deep = 0;
    {
        NoteRepository store(_db_path);
        for (int i = 0; i < 300; ++i) {
            const qint64 id = store.create(QStringLiteral("Note %1").arg(i)).id();
            if (i == 5)
                deep = id;
        }
        // Every later note is newer: the last active one is far down the list.
    }
    QSettings().setValue("notes/last_active_id", deep);
    MainWindow window(std::make_unique<NoteRepository>(_db_path));
    QCOMPARE(*window.current_note_id(), deep);
    const int first_screen = window.note_list()->count();
    QVERIFY(first_screen > 0 && first_screen < 300);
    QCOMPARE(shown(window).entries, rebuilt(window).entries.mid(0, first_screen));
    // The rest follows the first paint.
    QTest::qWait(50);
    QCOMPARE(window.note_list()->count(), first_screen);
    window.show();
    QTRY_COMPARE(window.note_list()->count(), 300);
    QCOMPARE(shown(window), rebuilt(window));

    // A save before the rest is listed lists it first.
    MainWindow second(std::make_unique<NoteRepository>(_db_path));
    QVERIFY(second.note_list()->count() < 300);
    second.title_edit()->setText("Renamed deep note");
    second.save_current();
    QCOMPARE(second.note_list()->count(), 300);
    QCOMPARE(shown(second), rebuilt(second));
    QCOMPARE(second.note_list()->currentItem()->data(Qt::UserRole).toLongLong(), deep);
}

QTEST_MAIN(TestNoteListUpdate)
#include "tst_notelistupdate.moc"
