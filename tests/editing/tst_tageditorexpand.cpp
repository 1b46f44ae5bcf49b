// Tags that do not fit the editor's row, in a shown window driven by keys and
// clicks: every tag can be brought into view, and Backspace removes only a
// tag whose chip the user can see.

#include "editing/tageditor.h"
#include "editing/tagentry.h"
#include "presentation/i18n.h"

#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

#include "support/numberedtags.h"
#include "support/tooltip.h"

using test_support::numbered_tags;

namespace {

// A window holding a field before the tag editor, as the note's title is.
struct Window {
    QWidget widget;
    QLineEdit *title = new QLineEdit(&widget);
    TagEditor *editor = new TagEditor(&widget);

    explicit Window(int width)
    {
        auto *layout = new QVBoxLayout(&widget);
        layout->addWidget(title);
        layout->addWidget(editor);
        layout->addStretch(1);
        QWidget::setTabOrder(title, editor->entry);
        widget.resize(width, 300);
    }

    bool show()
    {
        widget.show();
        widget.activateWindow();
        return QTest::qWaitForWindowActive(&widget);
    }
};

// Lets the layouts place the chips and any scrolling asked for happen.
void settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

// The editor's shown marker of that object name: "tagsMore" counts the
// hidden tags, "tagsFewer" folds the expanded chips back into one row.
QWidget *marker(TagEditor &editor, const char *name)
{
    for (QWidget *widget : editor.findChildren<QWidget *>(QString::fromLatin1(name)))
        if (widget->isVisible())
            return widget;
    return nullptr;
}

QString text_of(QWidget *widget)
{
    return widget ? widget->property("text").toString() : QString();
}

bool expanded(TagEditor &editor)
{
    return marker(editor, "tagsFewer") != nullptr;
}

// The chip buttons showing `name` that the user can see: shown, and inside
// the part of the expanded area scrolled into view.
QPushButton *seen_chip(TagEditor &editor, const QString &name)
{
    const QString text = u'#' + name;
    for (QPushButton *button : editor.findChildren<QPushButton *>()) {
        if (button->text() != text || !button->isVisible())
            continue;
        QWidget *chip = button->parentWidget();
        auto *area = editor.findChild<QScrollArea *>(QStringLiteral("tagsExpanded"));
        if (area && area->isVisible() && area->widget()->isAncestorOf(chip)) {
            const QWidget *viewport = area->viewport();
            const QRect shown(chip->mapTo(viewport, QPoint(0, 0)), chip->size());
            if (!viewport->rect().contains(shown))
                continue;
        }
        return button;
    }
    return nullptr;
}

QStringList seen_tags(TagEditor &editor, int count)
{
    QStringList seen;
    for (int i = 1; i <= count; ++i)
        if (seen_chip(editor, QStringLiteral("t%1").arg(i)))
            seen << QStringLiteral("t%1").arg(i);
    return seen;
}

} // namespace

class TestTagEditorExpand : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();

    void marker_click_shows_every_tag();
    void marker_works_from_the_keyboard();
    void backspace_never_removes_an_unseen_tag();
    void tags_that_fit_keep_their_row();
    void marker_tool_tip_names_the_hidden_tags_data();
    void marker_tool_tip_names_the_hidden_tags();
    void another_note_opens_folded();
    void entry_keeps_room_for_its_placeholder();
    void huge_tag_lists_expand_in_bounded_batches();

private:
    std::unique_ptr<i18n::DictionaryTranslator> _translator;
};

void TestTagEditorExpand::initTestCase()
{
    _translator = std::make_unique<i18n::DictionaryTranslator>("en");
    QCoreApplication::installTranslator(_translator.get());
}

void TestTagEditorExpand::marker_click_shows_every_tag()
{
    Window window(900);
    QVERIFY(window.show());
    window.editor->setText(numbered_tags(25));
    settle();
    QWidget *more = marker(*window.editor, "tagsMore");
    QVERIFY(more && more->isVisible());
    const QStringList in_row = seen_tags(*window.editor, 25);
    QVERIFY(in_row.size() < 25);
    QCOMPARE(text_of(more), QStringLiteral("+%1").arg(25 - in_row.size()));

    QSignalSpy changes(window.editor, &TagEditor::textChanged);
    QTest::mouseClick(more, Qt::LeftButton);
    settle();
    QVERIFY(expanded(*window.editor));
    // Wrapped over lines: every chip is shown at once, the area needing no scrolling.
    QCOMPARE(seen_tags(*window.editor, 25).size(), 25);
    QCOMPARE(changes.count(), 0);
    QCOMPARE(window.editor->text(), numbered_tags(25));
    // Each chip still searches for its tag.
    QSignalSpy clicks(window.editor, &TagEditor::tag_clicked);
    QTest::mouseClick(seen_chip(*window.editor, QStringLiteral("t25")), Qt::LeftButton);
    QCOMPARE(clicks.count(), 1);
    QCOMPARE(clicks.at(0).at(0).toString(), QStringLiteral("t25"));

    QWidget *fewer = marker(*window.editor, "tagsFewer");
    QVERIFY(fewer && fewer->isVisible());
    QCOMPARE(text_of(fewer), QStringLiteral("Show fewer"));
    QTest::mouseClick(fewer, Qt::LeftButton);
    settle();
    QVERIFY(!expanded(*window.editor));
    QCOMPARE(seen_tags(*window.editor, 25), in_row);
    QVERIFY(marker(*window.editor, "tagsMore")->isVisible());
    QCOMPARE(changes.count(), 0);
}

void TestTagEditorExpand::marker_works_from_the_keyboard()
{
    Window window(900);
    QVERIFY(window.show());
    window.editor->setText(numbered_tags(25));
    settle();
    window.title->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), window.title);
    // Tab from the title reaches the marker before the entry.
    QTest::keyClick(window.title, Qt::Key_Tab);
    QWidget *more = marker(*window.editor, "tagsMore");
    QCOMPARE(QApplication::focusWidget(), more);
    QTest::keyClick(more, Qt::Key_Return);
    settle();
    QVERIFY(expanded(*window.editor));
    QCOMPARE(seen_tags(*window.editor, 25).size(), 25);
    // The focus stays on the marker's place, now the one that folds.
    QWidget *fewer = marker(*window.editor, "tagsFewer");
    QCOMPARE(QApplication::focusWidget(), fewer);
    QTest::keyClick(fewer, Qt::Key_Space);
    settle();
    QVERIFY(!expanded(*window.editor));
    QCOMPARE(QApplication::focusWidget(), marker(*window.editor, "tagsMore"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), window.editor->entry);
}

void TestTagEditorExpand::backspace_never_removes_an_unseen_tag()
{
    Window window(500);
    QVERIFY(window.show());
    window.editor->setText(numbered_tags(25));
    settle();
    QVERIFY(!seen_chip(*window.editor, QStringLiteral("t25")));
    QSignalSpy changes(window.editor, &TagEditor::textChanged);
    TagEntry *entry = window.editor->entry;
    entry->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), entry);

    // The first press shows the hidden last tag instead of removing it.
    QTest::keyClick(entry, Qt::Key_Backspace);
    settle();
    QCOMPARE(changes.count(), 0);
    QCOMPARE(window.editor->text(), numbered_tags(25));
    QVERIFY(expanded(*window.editor));
    QVERIFY(seen_chip(*window.editor, QStringLiteral("t25")));
    QCOMPARE(QApplication::focusWidget(), entry);

    // Now seen, the tags go one per press, from the right.
    for (int left = 24; left >= 20; --left) {
        QTest::keyClick(entry, Qt::Key_Backspace);
        settle();
        QCOMPARE(window.editor->text(), numbered_tags(left));
        QVERIFY(seen_chip(*window.editor, QStringLiteral("t%1").arg(left)));
    }
    QCOMPARE(changes.count(), 5);
}

void TestTagEditorExpand::tags_that_fit_keep_their_row()
{
    Window window(700);
    QVERIFY(window.show());
    window.editor->setText(QStringLiteral("one two three"));
    settle();
    QVERIFY(!marker(*window.editor, "tagsMore"));
    QSignalSpy changes(window.editor, &TagEditor::textChanged);
    TagEntry *entry = window.editor->entry;
    entry->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), entry);
    QTest::keyClick(entry, Qt::Key_Backspace);
    QCOMPARE(window.editor->text(), QStringLiteral("one, two"));
    QCOMPARE(changes.count(), 1);
    QVERIFY(!expanded(*window.editor));
    // Typed tags land in the row as before.
    QTest::keyClicks(entry, QStringLiteral("four"));
    QTest::keyClick(entry, Qt::Key_Return);
    settle();
    QCOMPARE(window.editor->text(), QStringLiteral("one, two, four"));
    QVERIFY(seen_chip(*window.editor, QStringLiteral("four")));
    QVERIFY(!marker(*window.editor, "tagsMore"));
}

void TestTagEditorExpand::marker_tool_tip_names_the_hidden_tags_data()
{
    QTest::addColumn<int>("tags");
    QTest::newRow("a few") << 25;
    QTest::newRow("more than are named") << 1000;
}

// The marker's tip counts the hidden tags and names the first 20 of them.
void TestTagEditorExpand::marker_tool_tip_names_the_hidden_tags()
{
    QFETCH(int, tags);
    Window window(500);
    QVERIFY(window.show());
    window.editor->setText(numbered_tags(tags));
    settle();
    QWidget *more = marker(*window.editor, "tagsMore");
    QVERIFY(more);
    const int seen = int(seen_tags(*window.editor, tags).size());
    const int hidden = tags - seen;
    QVERIFY(hidden > 1);
    QStringList named;
    for (int i = seen + 1; i <= std::min(tags, seen + 20); ++i)
        named << QStringLiteral("#t%1").arg(i);
    if (hidden > 20)
        named << QStringLiteral("…");
    QCOMPARE(test_support::shown_tool_tip(more->toolTip()),
             QStringLiteral("%1 more tags\n").arg(hidden) + named.join(u' '));
}

void TestTagEditorExpand::another_note_opens_folded()
{
    Window window(500);
    QVERIFY(window.show());
    window.editor->setText(numbered_tags(25));
    settle();
    QTest::mouseClick(marker(*window.editor, "tagsMore"), Qt::LeftButton);
    settle();
    QVERIFY(expanded(*window.editor));
    // The same tags written back after a save keep it open.
    window.editor->setText(numbered_tags(25));
    QVERIFY(expanded(*window.editor));
    window.editor->setText(numbered_tags(30));
    settle();
    QVERIFY(!expanded(*window.editor));
    QVERIFY(marker(*window.editor, "tagsMore")->isVisible());
}

// Spanish gives the entry a longer placeholder than the room left beside
// the expanded chips.
void TestTagEditorExpand::entry_keeps_room_for_its_placeholder()
{
    Window window(400);
    QVERIFY(window.show());
    TagEntry *entry = window.editor->entry;
    entry->setPlaceholderText(QString::fromUtf8("Añadir etiqueta…"));
    window.editor->setText(numbered_tags(25));
    settle();
    const int needed = entry->fontMetrics().horizontalAdvance(entry->placeholderText());
    QVERIFY(entry->width() >= needed);
    const int minimum = entry->minimumWidth();
    QTest::mouseClick(marker(*window.editor, "tagsMore"), Qt::LeftButton);
    settle();
    QVERIFY(expanded(*window.editor));
    QVERIFY2(entry->width() >= needed, qPrintable(QString::number(entry->width())));
    // Folded, the entry is as it was.
    QTest::mouseClick(marker(*window.editor, "tagsFewer"), Qt::LeftButton);
    settle();
    QCOMPARE(entry->minimumWidth(), minimum);
}

// Expanding a note with a great many tags builds a batch of chips at a time;
// scrolling to the end of the area builds the next one.
void TestTagEditorExpand::huge_tag_lists_expand_in_bounded_batches()
{
    constexpr int count = 20'000;
    Window window(500);
    QVERIFY(window.show());
    window.editor->setText(numbered_tags(count));
    settle();
    QVERIFY(window.editor->findChildren<QPushButton *>().size() <= TagEditor::MAX_CHIPS);
    TagEntry *entry = window.editor->entry;
    entry->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), entry);

    QSignalSpy changes(window.editor, &TagEditor::textChanged);
    QTest::keyClick(entry, Qt::Key_Backspace);
    settle();
    QVERIFY(expanded(*window.editor));
    const auto built = [&window] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return window.editor->findChildren<QPushButton *>().size();
    };
    const qsizetype first_batch = built();
    QVERIFY(first_batch > TagEditor::MAX_CHIPS && first_batch <= 1000);
    // The last tag has no chip yet: the key removes nothing.
    QTest::keyClick(entry, Qt::Key_Backspace);
    QCOMPARE(changes.count(), 0);
    QCOMPARE(window.editor->text(), numbered_tags(count));

    auto *area = window.editor->findChild<QScrollArea *>(QStringLiteral("tagsExpanded"));
    QVERIFY(area && area->isVisible());
    QVERIFY(area->height() <= area->maximumHeight());
    QScrollBar *bar = area->verticalScrollBar();
    QVERIFY(bar->maximum() > 0);
    bar->setValue(bar->maximum());
    settle();
    QCOMPARE(built(), 2 * first_batch);
    // Room to scroll on to the next batch.
    QVERIFY(bar->value() < bar->maximum());

    // Folded again, the row is back to its bounded size.
    QTest::mouseClick(marker(*window.editor, "tagsFewer"), Qt::LeftButton);
    settle();
    QVERIFY(built() <= TagEditor::MAX_CHIPS);
    QCOMPARE(changes.count(), 0);
}

QTEST_MAIN(TestTagEditorExpand)
#include "tst_tageditorexpand.moc"
