// A note with more tags than its row shows, in the window, driven as a user
// does: every tag can be brought into view, and Backspace in the tag entry
// never removes a tag the user cannot see.

#include "app/mainwindow.h"
#include "editing/editor.h"
#include "editing/tageditor.h"
#include "editing/tagentry.h"
#include "support/featurefixture.h"
#include "support/numberedtags.h"
#include "support/typekey.h"

#include <QApplication>
#include <QPushButton>
#include <QtTest>

using test_support::numbered_tags;

namespace {

// Runs posted events, deferred deletions and pending events three times, so work queued while
// handling one round is also done before the test looks at the chips.
void settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

// Whether the chip of `name` is shown where the user can see it.
bool chip_seen(TagEditor &editor, const QString &name)
{
    // A chip is a QPushButton whose text is "#" followed by the tag name. Hidden buttons are
    // skipped.
    for (QPushButton *button : editor.findChildren<QPushButton *>()) {
        if (button->text() != u'#' + name || !button->isVisible())
            continue;
        // The chip counts as seen only if its whole rectangle, mapped to window coordinates, lies
        // inside the window and part of it is not covered.
        const QRect shown(button->mapTo(editor.window(), QPoint(0, 0)), button->size());
        if (!button->visibleRegion().isEmpty() && editor.window()->rect().contains(shown))
            return true;
    }
    return false;
}

} // namespace

class TestWindowTags : public WindowTest {
    Q_OBJECT
private slots:
    void backspace_shows_a_hidden_last_tag_before_removing_it();
    void marker_click_shows_every_tag();

private:
    void prepare_test() override;
    std::unique_ptr<MainWindow> shown_window();

    qint64 _open = 0;
};

void TestWindowTags::prepare_test()
{
    NoteRepository store(_db_path);
    _open = store.create("Tagged").id();
    // The note gets 25 tags, more than the tag row shows at the size set in shown_window.
    store.update(_open, "Tagged", numbered_tags(25), "some body text");
}

using test_support::type_key;

std::unique_ptr<MainWindow> TestWindowTags::shown_window()
{
    auto window = window_with_open_note(_db_path, _open);
    // A fixed size keeps the number of tags that fit the same on every run.
    window->resize(760, 500);
    window->show();
    if (!QTest::qWaitForWindowActive(window.get()))
        qFatal("the window did not become active");
    // Layout must finish before a test checks which chips are seen.
    settle();
    return window;
}

void TestWindowTags::backspace_shows_a_hidden_last_tag_before_removing_it()
{
    auto window = shown_window();
    TagEditor *tags = window->tags_edit();
    // This test needs t25 to start out of view.
    QVERIFY(!chip_seen(*tags, "t25"));
    tags->entry->setFocus();
    QTRY_VERIFY(tags->entry->hasFocus());

    // The first Backspace only brings the hidden t25 into view. The tags and the saved note stay
    // unchanged.
    type_key("Backspace");
    settle();
    QCOMPARE(tags->text(), numbered_tags(25));
    QVERIFY(chip_seen(*tags, "t25"));
    QVERIFY(window->save_current(false));
    QCOMPARE(window->repository().get(_open).tags(), numbered_tags(25));

    // The second Backspace removes t25, which the user can now see. t24 becomes the last tag and
    // stays in view.
    type_key("Backspace");
    settle();
    QCOMPARE(tags->text(), numbered_tags(24));
    QVERIFY(chip_seen(*tags, "t24"));
    QVERIFY(tags->entry->hasFocus());
    QVERIFY(window->save_current(false));
    QCOMPARE(window->repository().get(_open).tags(), numbered_tags(24));
}

void TestWindowTags::marker_click_shows_every_tag()
{
    auto window = shown_window();
    TagEditor *tags = window->tags_edit();
    QWidget *more = nullptr;
    // Several widgets may be named "tagsMore". The last visible one is clicked.
    for (QWidget *widget : tags->findChildren<QWidget *>("tagsMore"))
        if (widget->isVisible())
            more = widget;
    QVERIFY(more);
    QTest::mouseClick(more, Qt::LeftButton);
    settle();
    for (int i = 1; i <= 25; ++i)
        QVERIFY2(chip_seen(*tags, QStringLiteral("t%1").arg(i)), qPrintable(QString::number(i)));
    // The body is still there below the tags.
    QVERIFY(!window->body_edit()->visibleRegion().isEmpty());
    // Bringing every tag into view leaves the stored tags unchanged.
    QCOMPARE(window->repository().get(_open).tags(), numbered_tags(25));
}

QTEST_MAIN(TestWindowTags)
#include "tst_windowtags.moc"
