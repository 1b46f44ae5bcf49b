// Tag completion in the window, driven as a user does: keys go where Qt
// delivers them (the open popup first), and the tag added is the one
// highlighted.

#include "app/mainwindow.h"
#include "editing/editor.h"
#include "editing/tageditor.h"
#include "editing/tagentry.h"
#include "support/featurefixture.h"
#include "support/typekey.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QLineEdit>
#include <QtTest>

// Each test opens the note stored in _open, which has no tags, in a shown and active window, and
// drives it with real key and mouse events.
class TestWindowTagCompletion : public WindowTest {
    Q_OBJECT
private slots:
    void enter_adds_the_highlighted_tag();
    void popup_closes_when_the_body_is_clicked();

private:
    void prepare_test() override;
    std::unique_ptr<MainWindow> shown_window();

    qint64 _open = 0;
};

// The "Tagged" note gives the completer two stored tags that both start with "pr", so typing can
// offer more than one suggestion.
void TestWindowTagCompletion::prepare_test()
{
    NoteRepository store(_db_path);
    const Note tagged = store.create("Tagged");
    store.update(tagged.id(), "Tagged", "project, prose", "body");
    _open = store.create("Open").id();
    store.update(_open, "Open", "", "some body text");
}

using test_support::type_key;

std::unique_ptr<MainWindow> TestWindowTagCompletion::shown_window()
{
    auto window = window_with_open_note(_db_path, _open);
    window->show();
    // The test stops here because type_key sends keys to the widget that has focus, which needs
    // the window to be active.
    if (!QTest::qWaitForWindowActive(window.get()))
        qFatal("the window did not become active");
    return window;
}

void TestWindowTagCompletion::enter_adds_the_highlighted_tag()
{
    auto window = shown_window();
    TagEntry *entry = window->tags_edit()->entry;
    entry->setFocus();
    QTRY_VERIFY(entry->hasFocus());
    // "pro" matches both "project" and "prose", so the popup opens with more than one row.
    for (const char *key : {"p", "r", "o"})
        type_key(QString::fromLatin1(key));
    QAbstractItemView *popup = entry->tag_completer->popup();
    QVERIFY(popup->isVisible());
    // Down highlights a row and Return adds that row, not the typed "pro". The test expects
    // "project".
    type_key("Down");
    type_key("Return");
    QCOMPARE(window->tags_edit()->text(), "project");
    QVERIFY(!popup->isVisible());
    // Once the tag is added, the entry is empty and keeps focus, ready for the next tag.
    QCOMPARE(entry->text(), QString());
    QVERIFY(entry->hasFocus());
    // Saved as the tag chosen.
    QVERIFY(window->save_current(false));
    QCOMPARE(window->repository().get(_open).tags(), "project");
}

void TestWindowTagCompletion::popup_closes_when_the_body_is_clicked()
{
    auto window = shown_window();
    TagEntry *entry = window->tags_edit()->entry;
    entry->setFocus();
    QTRY_VERIFY(entry->hasFocus());
    for (const char *key : {"p", "r"})
        type_key(QString::fromLatin1(key));
    QAbstractItemView *popup = entry->tag_completer->popup();
    QVERIFY(popup->isVisible());
    // A click outside a popup closes it first; the next puts the caret in the body.
    QWidget *body = window->body_edit()->viewport();
    QTest::mouseClick(body, Qt::LeftButton, {}, QPoint(20, 10));
    QTest::mouseClick(body, Qt::LeftButton, {}, QPoint(20, 10));
    QTRY_VERIFY(window->body_edit()->hasFocus());
    QVERIFY(!popup->isVisible());
    // The unfinished "pr" is never committed, so clicking away adds no tag.
    QCOMPARE(window->tags_edit()->text(), QString());
}

QTEST_MAIN(TestWindowTagCompletion)
#include "tst_windowtagcompletion.moc"
