/*
 * Checks the tag row: a horizontal layout of chip widgets, each holding a push button that reads
 * "#name", with the entry always the last item. The helpers read the chips back in layout order,
 * checking each chip's properties, and count the chip buttons still alive after deferred
 * deletions. The cases cover setting text, adding and removing tags, typing and keys in the entry,
 * chip clicks and tool tips in two languages, and the cap of MAX_CHIPS chips plus a "+N" marker.
 * An English dictionary translator is installed first, so the placeholder and tool tips read in
 * English.
 */
#include "editing/tageditor.h"
#include "editing/tagentry.h"
#include "presentation/i18n.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

#include <memory>

#include "support/tooltip.h"

namespace {

// The chips in layout order, as the tag names they stand for; fails the test
// when the layout breaks its shape (chips, then the entry last).
QStringList chips(TagEditor &editor)
{
    QStringList names;
    QLayout *layout = editor.layout();
    // QVERIFY and QCOMPARE return from the enclosing function when they fail, which only compiles
    // in a void function. The lambda gives them one, so a failure is recorded and the helper still
    // returns the names.
    [&] {
        QVERIFY(layout->count() >= 1);
        QCOMPARE(layout->itemAt(layout->count() - 1)->widget(), editor.entry);
    }();
    // Stops one short of the count because the last item is the entry, not a chip.
    for (int i = 0; i + 1 < layout->count(); ++i) {
        QWidget *chip = layout->itemAt(i)->widget();
        // A layout item without a widget gives a null chip, and so a null button, instead of a
        // crash.
        auto *button = chip ? chip->findChild<QPushButton *>() : nullptr;
        [&] {
            QVERIFY(chip && button);
            QVERIFY(chip->property("tagPill").toBool());
            // The property only has to be set to a value that converts to true.
            QVERIFY(button->property("tagName").toBool());
            QCOMPARE(button->cursor().shape(), Qt::PointingHandCursor);
            QVERIFY(button->text().startsWith(u'#'));
        }();
        // Drops the leading '#', so the names compare with plain tags.
        if (button)
            names << button->text().mid(1);
    }
    return names;
}

// The chips that are still alive once pending deletions have run.
int live_chip_buttons(TagEditor &editor)
{
    // Chips removed with deleteLater stay children until their DeferredDelete events run. Flushing
    // those events first makes the count show only the chips that were kept.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return int(editor.findChildren<QPushButton *>().size());
}

QPushButton *chip_button(TagEditor &editor, int index)
{
    // Assumes the index holds a widget that has a button, so pass only indexes of existing chips.
    return editor.layout()->itemAt(index)->widget()->findChild<QPushButton *>();
}

} // namespace

class TestTagEditor : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();

    void new_editor();
    void set_text_data();
    void set_text();
    void set_tags_changes_no_tag();
    void add_and_remove();
    void backspace_removes_from_the_right();
    void committing_in_the_entry();
    void chip_click_and_tool_tip();
    void chip_texts_show_as_written_data();
    void chip_texts_show_as_written();
    void many_tags_show_a_bounded_row();

private:
    // The translator is owned here for the whole test run. Installing it does not hand over
    // ownership.
    std::unique_ptr<i18n::DictionaryTranslator> _translator;
};

void TestTagEditor::initTestCase()
{
    // The English dictionary supplies the "Add tag…" placeholder and the "Search for" tool tips
    // that the cases expect.
    _translator = std::make_unique<i18n::DictionaryTranslator>("en");
    QCoreApplication::installTranslator(_translator.get());
}

void TestTagEditor::new_editor()
{
    TagEditor editor;
    QCOMPARE(editor.objectName(), "tags");
    QCOMPARE(editor.text(), QString());
    QCOMPARE(chips(editor), QStringList{});
    QCOMPARE(editor.layout()->count(), 1);
    QCOMPARE(editor.entry->parentWidget(), &editor);
    QCOMPARE(editor.entry->objectName(), "tagEntry");
    QCOMPARE(editor.entry->placeholderText(), QString::fromUtf8("Add tag…"));
    auto *layout = qobject_cast<QHBoxLayout *>(editor.layout());
    QVERIFY(layout);
    QCOMPARE(layout->contentsMargins(), QMargins(0, 4, 0, 4));
    QCOMPARE(layout->spacing(), 5);
    // With no chips, item 0 is the entry, so the entry takes the row's spare width.
    QCOMPARE(layout->stretch(0), 1);
}

void TestTagEditor::set_text_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QStringList>("tags");
    QTest::addColumn<int>("signals_from_second");
    // Columns are the first text, the second text, the tags expected after the second, and how
    // many textChanged signals the second emits. The same tags differing only in case, '#' or
    // separators count as no change. A new order counts as a change, and "  #, " parses to no
    // tags.
    QTest::newRow("same tags in other case and separators")
        << "#Work, Ideas work"
        << "WORK ideas" << QStringList{"work", "ideas"} << 0;
    QTest::newRow("other order rebuilds") << "#Work, Ideas work"
                                          << "ideas, work" << QStringList{"ideas", "work"} << 1;
    QTest::newRow("empty text clears") << "a b"
                                       << "" << QStringList{} << 1;
    QTest::newRow("empty to empty") << ""
                                    << "  #, " << QStringList{} << 0;
}

void TestTagEditor::set_text()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(QStringList, tags);
    QFETCH(int, signals_from_second);
    TagEditor editor;
    QSignalSpy changes(&editor, &TagEditor::textChanged);
    editor.setText(first);
    const int first_signals = changes.count();
    // The new editor starts empty, so setting empty text is no change and emits nothing.
    QCOMPARE(first_signals, first.isEmpty() ? 0 : 1);
    editor.setText(second);
    QCOMPARE(changes.count() - first_signals, signals_from_second);
    QCOMPARE(chips(editor), tags);
    QCOMPARE(editor.text(), tags.join(", "));
    // The live button count equals the tag count, so replaced chips are really deleted, not just
    // taken out of the layout.
    QCOMPARE(live_chip_buttons(editor), tags.size());
}

void TestTagEditor::set_tags_changes_no_tag()
{
    TagEditor editor;
    editor.setText("work");
    QPushButton *chip = chip_button(editor, 0);
    QSignalSpy changes(&editor, &TagEditor::textChanged);
    // set_tags fills the entry's completion list only. The same chip pointer and zero signals show
    // the chips were neither rebuilt nor changed.
    editor.set_tags({"alpha", "beta"});
    QCOMPARE(changes.count(), 0);
    QCOMPARE(chip_button(editor, 0), chip);
    QCOMPARE(editor.entry->tag_model->stringList(), QStringList({"alpha", "beta"}));
    QCOMPARE(editor.text(), "work");
}

void TestTagEditor::add_and_remove()
{
    QWidget window;
    auto *other = new QLineEdit(&window);
    auto *editor = new TagEditor(&window);
    // Focus is moved away before each step, so the check afterwards proves the editor itself moved
    // focus into its entry.
    auto focus_elsewhere = [&] {
        other->setFocus();
        QCOMPARE(window.focusWidget(), other);
    };
    editor->setText("work");
    QSignalSpy changes(editor, &TagEditor::textChanged);

    struct Step {
        const char *call;
        QString argument;
        QStringList tags;
        int emitted;
    };
    // Each step gives the call, its argument, the tags expected afterwards and the number of
    // signals. Adding "Work" to "work" changes nothing, "a b" adds only "a", and "#" adds nothing.
    // Removing "Work" does not match "work", and removing "work" emits once. Focus still goes to
    // the entry even on steps that change nothing.
    const QList<Step> steps = {
        {"add", "Work", {"work"}, 0},   {"add", "a b", {"work", "a"}, 1},
        {"add", "#", {"work", "a"}, 0}, {"remove", "Work", {"work", "a"}, 0},
        {"remove", "work", {"a"}, 1},
    };
    for (const Step &step : steps) {
        focus_elsewhere();
        changes.clear();
        if (qstrcmp(step.call, "add") == 0)
            editor->add_tag(step.argument);
        else
            editor->remove_tag(step.argument);
        QCOMPARE(chips(*editor), step.tags);
        QCOMPARE(changes.count(), step.emitted);
        QCOMPARE(window.focusWidget(), editor->entry);
    }

    // Removes "a", the last tag left.
    editor->remove_last();
    QCOMPARE(editor->text(), QString());
    focus_elsewhere();
    changes.clear();
    editor->remove_last(); // nothing left: not even the focus moves
    QCOMPARE(changes.count(), 0);
    QCOMPARE(window.focusWidget(), other);
}

void TestTagEditor::backspace_removes_from_the_right()
{
    TagEditor editor;
    editor.setText("one two three");
    QSignalSpy changes(&editor, &TagEditor::textChanged);
    // Four backspaces in an empty entry over three tags: each removes the rightmost chip, and the
    // fourth finds nothing. That gives three signals and no live chip buttons.
    const QList<QStringList> expected = {{"one", "two"}, {"one"}, {}, {}};
    for (const QStringList &tags : expected) {
        QTest::keyClick(editor.entry, Qt::Key_Backspace);
        QCOMPARE(chips(editor), tags);
    }
    QCOMPARE(changes.count(), 3);
    QCOMPARE(live_chip_buttons(editor), 0);
}

void TestTagEditor::committing_in_the_entry()
{
    TagEditor editor;
    editor.setText("work");
    QSignalSpy changes(&editor, &TagEditor::textChanged);
    // "#Ideas" then Return commits the tag as "ideas". Then "WORK" with a comma commits a
    // duplicate, which adds no chip and sends no signal but still clears the entry.
    QTest::keyClicks(editor.entry, "#Ideas");
    QTest::keyClick(editor.entry, Qt::Key_Return);
    QCOMPARE(chips(editor), QStringList({"work", "ideas"}));
    QCOMPARE(changes.count(), 1);
    QTest::keyClicks(editor.entry, "WORK");
    QTest::keyClick(editor.entry, Qt::Key_Comma);
    QCOMPARE(chips(editor), QStringList({"work", "ideas"}));
    QCOMPARE(changes.count(), 1);
    QCOMPARE(editor.entry->text(), QString());
}

void TestTagEditor::chip_click_and_tool_tip()
{
    TagEditor editor;
    editor.setText("work ideas");
    QSignalSpy clicks(&editor, &TagEditor::tag_clicked);
    QSignalSpy changes(&editor, &TagEditor::textChanged);
    QPushButton *ideas = chip_button(editor, 1);
    QCOMPARE(ideas->toolTip(), "Search for #ideas");
    ideas->click();
    QCOMPARE(clicks.count(), 1);
    QCOMPARE(clicks.at(0).at(0).toString(), "ideas");
    // A click only emits tag_clicked, with the tag name. It neither edits the text nor rebuilds
    // the chips.
    QCOMPARE(changes.count(), 0);
    QCOMPARE(chips(editor), QStringList({"work", "ideas"}));

    // Each chip keeps its own name across rebuilds.
    editor.add_tag("later");
    // After add_tag rebuilds the row, chip 0 still reports "work", not a name left over from
    // another slot.
    chip_button(editor, 0)->click();
    QCOMPARE(clicks.at(1).at(0).toString(), "work");

    // Another note's tags in the same chips: a click and the tool tip name
    // the tag the chip shows now.
    editor.setText("home, garden");
    QCOMPARE(chips(editor), QStringList({"home", "garden"}));
    // Going from three tags to two leaves exactly two live buttons, so the spare chip is deleted
    // rather than hidden.
    QCOMPARE(live_chip_buttons(editor), 2);
    QCOMPARE(chip_button(editor, 1)->toolTip(), "Search for #garden");
    chip_button(editor, 1)->click();
    QCOMPARE(clicks.at(2).at(0).toString(), "garden");
}

void TestTagEditor::chip_texts_show_as_written_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("button_text");
    QTest::addColumn<QString>("tool_tip");
    QTest::newRow("plain") << "ideas"
                           << "#ideas"
                           << "Search for #ideas";
    // The button text doubles '&' so QPushButton shows it instead of making a mnemonic. The tool
    // tip keeps one '&', and markup has to show as literal characters.
    QTest::newRow("ampersand is no mnemonic") << "q&a"
                                              << "#q&&a"
                                              << "Search for #q&a";
    QTest::newRow("markup stays text") << "<b>bold</b>"
                                       << "#<b>bold</b>"
                                       << "Search for #<b>bold</b>";
}

void TestTagEditor::chip_texts_show_as_written()
{
    QFETCH(QString, name);
    QFETCH(QString, button_text);
    QFETCH(QString, tool_tip);
    QCOMPARE(editing::chip_button_text(name), button_text);
    QCOMPARE(test_support::shown_tool_tip(editing::chip_tool_tip(name)), tool_tip);
    {
        // The tool tip follows the interface language like every other text.
        i18n::DictionaryTranslator spanish("es");
        // Installed after the English translator, so its strings are used. It is removed before
        // the block ends, so the rest of the case sees English again.
        QCoreApplication::installTranslator(&spanish);
        QString expected = tool_tip;
        // Only the prefix is translated; the tag name stays as written.
        expected.replace(QStringLiteral("Search for"), QStringLiteral("Buscar"));
        QCOMPARE(test_support::shown_tool_tip(editing::chip_tool_tip(name)), expected);
        QCoreApplication::removeTranslator(&spanish);
    }

    TagEditor editor;
    editor.setText(name);
    QSignalSpy clicks(&editor, &TagEditor::tag_clicked);
    chip_button(editor, 0)->click();
    // The click reports the raw name, not the escaped button text.
    QCOMPARE(clicks.at(0).at(0).toString(), name);
}

// Thousands of tags build a bounded number of chips and a marker counting
// the rest; the tag text stays whole through every change.
void TestTagEditor::many_tags_show_a_bounded_row()
{
    TagEditor editor;
    constexpr int count = 5000;
    QStringList names;
    for (int i = 0; i < count; ++i)
        names << QStringLiteral("t%1").arg(i);
    const QString text = names.join(QStringLiteral(", "));
    QSignalSpy changed(&editor, &TagEditor::textChanged);
    editor.setText(text);
    // The whole 5000-tag text sends one signal, not one per tag.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(editor.text(), text);

    const auto check_row = [&editor](int tags) {
        QLayout *layout = editor.layout();
        // At most MAX_CHIPS chips, then the "tagsMore" tool button, then the entry, however many
        // tags there are.
        QCOMPARE(layout->count(), TagEditor::MAX_CHIPS + 2);
        QCOMPARE(layout->itemAt(layout->count() - 1)->widget(), editor.entry);
        auto *more = qobject_cast<QToolButton *>(layout->itemAt(layout->count() - 2)->widget());
        QVERIFY(more);
        QCOMPARE(more->objectName(), QStringLiteral("tagsMore"));
        // Only the chips that fit are shown, in order from the first.
        int shown = 0;
        // Counts the visible chips from the front. Every slot after the first hidden one must be
        // hidden too.
        while (shown < TagEditor::MAX_CHIPS && !layout->itemAt(shown)->widget()->isHidden())
            ++shown;
        QVERIFY(shown >= 1);
        for (int i = shown; i < TagEditor::MAX_CHIPS; ++i)
            QVERIFY(layout->itemAt(i)->widget()->isHidden());
        // The marker counts the tags with no visible chip. For example, 5000 tags with 8 chips
        // shown read "+4992".
        const QString rest = QString::number(tags - shown);
        QCOMPARE(more->text(), QStringLiteral("+") + rest);
        // Only the tool tip's first line is checked.
        QCOMPARE(more->toolTip().section(u'\n', 0, 0), rest + QStringLiteral(" more tags"));
        QCOMPARE(chip_button(editor, 0)->text(), QStringLiteral("#t0"));
        // The last slot still holds tag MAX_CHIPS-1, even when that slot is hidden.
        QCOMPARE(chip_button(editor, TagEditor::MAX_CHIPS - 1)->text(),
                 QStringLiteral("#t%1").arg(TagEditor::MAX_CHIPS - 1));
        QVERIFY(live_chip_buttons(editor) <= TagEditor::MAX_CHIPS);
    };
    check_row(count);

    editor.add_tag(QStringLiteral("extra"));
    // The "extra" tag appears in the text, but the row keeps the same cap and a marker one higher.
    check_row(count + 1);
    QCOMPARE(editor.text(), text + QStringLiteral(", extra"));
    // The two removals drop "extra" and then "t4999". That leaves 4999 tags, mirrored by
    // names.removeLast. The four signals come from setText, the add and the two removals.
    editor.remove_last();
    editor.remove_last();
    check_row(count - 1);
    names.removeLast();
    QCOMPARE(editor.text(), names.join(QStringLiteral(", ")));
    QCOMPARE(changed.count(), 4);

    // Shown in a narrow row: the chips that fit, and the marker for the rest.
    editor.resize(400, 40);
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    check_row(count - 1);
    QVERIFY(editor.layout()->itemAt(TagEditor::MAX_CHIPS - 1)->widget()->isHidden());

    // Few enough to fit: no marker is left.
    editor.setText(names.mid(0, 3).join(u' '));
    QCOMPARE(chips(editor).size(), 3);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!editor.findChild<QToolButton *>(QStringLiteral("tagsMore")));
}

QTEST_MAIN(TestTagEditor)
#include "tst_tageditor.moc"
