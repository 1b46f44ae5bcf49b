/*
 * Tests TagEntry, the line edit where tags are typed. Commit keys turn the typed text into one
 * normalised tag, reported through tag_committed, and leave the field empty. Backspace on an empty
 * field emits remove_previous instead of editing. The completion popup is filled by set_tags and
 * filtered by the typed word. The tests also cover how keys, clicks and focus changes act while
 * the popup is open, how it takes the window's theme sheet, and how a throwing tag_committed slot
 * becomes a warning over the entry.
 */
#include "editing/tagentry.h"
#include "presentation/theme.h"
#include "support/scripteddialogs.h"
#include "support/typekey.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStringListModel>
#include <QVBoxLayout>
#include <QtTest>

#include <stdexcept>

namespace {

// Returns the first argument of each recorded emission, in the order the signals came, so a test
// compares whole sequences of committed tags.
QStringList committed(const QSignalSpy &spy)
{
    QStringList tags;
    for (const QList<QVariant> &arguments : spy)
        tags << arguments.at(0).toString();
    return tags;
}

// Lists the completion model's rows only while the popup is shown. A hidden popup yields an empty
// list, so "closed" and "no match" look the same to the tests, and both mean nothing is offered.
QStringList popup_words(TagEntry &entry)
{
    QStringList words;
    if (!entry.tag_completer->popup()->isVisible())
        return words;
    const QAbstractItemModel *model = entry.tag_completer->completionModel();
    for (int row = 0; row < model->rowCount(); ++row)
        words << model->index(row, 0).data().toString();
    return words;
}

} // namespace

using test_support::type_key;

class TestTagEntry : public QObject {
    Q_OBJECT
private slots:
    void commit_keys_data();
    void commit_keys();
    void backspace();
    void completion_data();
    void completion();
    void keys_in_the_popup_data();
    void keys_in_the_popup();
    void popup_closes_when_the_focus_leaves_data();
    void popup_closes_when_the_focus_leaves();
    void clicking_a_completion_commits_it();
    void set_tags_leaves_the_field();
    void popup_follows_the_window_theme();
    void failing_commit_is_reported_data();
    void failing_commit_is_reported();
};

// Each row pastes text, presses one key with modifiers and names the tags expected. "#A, b c" with
// Enter gives only "a": leading hashes go, the text is lower-cased, and only the first tag before
// a comma or blank is kept. "## ,  ," and an empty field commit nothing. The last row needs full
// lower-casing, where the lower case of a capital is longer than the capital.
void TestTagEntry::commit_keys_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QStringList>("tags");
    QTest::newRow("return") << "Work" << int(Qt::Key_Return) << 0 << QStringList{"work"};
    QTest::newRow("comma") << "alpha" << int(Qt::Key_Comma) << 0 << QStringList{"alpha"};
    QTest::newRow("enter: first tag only")
        << "#A, b c" << int(Qt::Key_Enter) << 0 << QStringList{"a"};
    QTest::newRow("shift+return") << "x" << int(Qt::Key_Return) << int(Qt::ShiftModifier)
                                  << QStringList{"x"};
    QTest::newRow("shift+enter") << "y" << int(Qt::Key_Enter) << int(Qt::ShiftModifier)
                                 << QStringList{"y"};
    QTest::newRow("empty field") << "" << int(Qt::Key_Return) << 0 << QStringList{};
    QTest::newRow("no tag in text") << "## ,  ," << int(Qt::Key_Return) << 0 << QStringList{};
    QTest::newRow("full lower-casing") << QString::fromUtf8("İSTANBUL") << int(Qt::Key_Return) << 0
                                       << QStringList{QString::fromUtf8("i̇stanbul")};
}

void TestTagEntry::commit_keys()
{
    QFETCH(QString, typed);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QStringList, tags);
    TagEntry entry;
    QSignalSpy commits(&entry, &TagEntry::tag_committed);
    QSignalSpy return_pressed(&entry, &QLineEdit::returnPressed);
    // insert puts all of the text in at once, the way a paste does, so the comma in "#A, b c"
    // cannot commit on its own before the key under test is pressed.
    entry.insert(typed); // as pasted
    QTest::keyClick(&entry, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(committed(commits), tags);
    QCOMPARE(entry.text(), QString());
    // The entry takes the commit keys itself, so QLineEdit's own returnPressed never fires, not
    // even for Return.
    QCOMPARE(return_pressed.count(), 0);
}

// On an empty field each Backspace emits remove_previous; two presses give two signals and the
// text stays empty. Once the field holds text, even only blanks, Backspace edits it: two blanks
// become one, and no signal is emitted.
void TestTagEntry::backspace()
{
    TagEntry entry;
    QSignalSpy removals(&entry, &TagEntry::remove_previous);
    QTest::keyClick(&entry, Qt::Key_Backspace);
    QTest::keyClick(&entry, Qt::Key_Backspace);
    QCOMPARE(removals.count(), 2);
    QCOMPARE(entry.text(), QString());

    QTest::keyClicks(&entry, "  ");
    QTest::keyClick(&entry, Qt::Key_Backspace);
    QCOMPARE(entry.text(), " ");
    QCOMPARE(removals.count(), 2);
}

// Leading blanks and hashes are stripped and the rest is matched case-insensitively as a prefix,
// so "  #PRO" offers project and prose. A blank after the hash, or nothing left after stripping,
// offers nothing.
void TestTagEntry::completion_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("blanks, hash and capitals") << "  #PRO" << QStringList{"project", "prose"};
    QTest::newRow("several hashes") << "##proj" << QStringList{"project"};
    QTest::newRow("hash alone") << "#" << QStringList{};
    QTest::newRow("only blanks") << "   " << QStringList{};
    QTest::newRow("blank after the hash") << "# pro" << QStringList{};
    QTest::newRow("no match") << "zzz" << QStringList{};
}

void TestTagEntry::completion()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, shown);
    TagEntry entry;
    entry.set_tags({"project", "other", "prose"});
    entry.show();
    // Open the popup first, so that hiding it is seen too.
    QTest::keyClicks(&entry, "p");
    // This check shows the popup really opened, so the row that follows proves it is hidden again,
    // not merely that it never appeared.
    QCOMPARE(popup_words(entry), QStringList({"project", "prose"}));
    entry.clear();
    QTest::keyClicks(&entry, typed);
    QCOMPARE(popup_words(entry), shown);
    // Completion filters the list but never rewrites what was typed.
    QCOMPARE(entry.text(), typed);
}

// Return commits the highlighted completion, or the typed text when nothing is highlighted. Up
// from no highlight wraps round to the last row. Typing a letter or pressing Escape drops the
// highlight. Comma always commits the typed text.
void TestTagEntry::keys_in_the_popup_data()
{
    // Keys typed after "pro"; text keys are typed one by one.
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QStringList>("tags");
    QTest::newRow("return, nothing highlighted") << QStringList{"Return"} << QStringList{"pro"};
    QTest::newRow("down, return") << QStringList{"Down", "Return"} << QStringList{"project"};
    QTest::newRow("down, enter") << QStringList{"Down", "Enter"} << QStringList{"project"};
    QTest::newRow("down twice, return")
        << QStringList{"Down", "Down", "Return"} << QStringList{"prose"};
    QTest::newRow("up from nothing takes the last")
        << QStringList{"Up", "Return"} << QStringList{"prose"};
    QTest::newRow("typing again drops the highlight")
        << QStringList{"Down", "j", "Return"} << QStringList{"proj"};
    QTest::newRow("comma takes the typed text") << QStringList{"Down", ","} << QStringList{"pro"};
    QTest::newRow("escape closes, return takes the typed text")
        << QStringList{"Down", "Esc", "Return"} << QStringList{"pro"};
}

// Keys go where Qt delivers a user's keys: to the open popup, which hands
// what it does not use to the entry.
void TestTagEntry::keys_in_the_popup()
{
    QFETCH(QStringList, keys);
    QFETCH(QStringList, tags);
    TagEntry entry;
    entry.set_tags({"project", "prose"});
    entry.show();
    QVERIFY(QTest::qWaitForWindowActive(&entry));
    QSignalSpy commits(&entry, &TagEntry::tag_committed);
    QAbstractItemView *popup = entry.tag_completer->popup();
    for (const QString &key : QStringList{"p", "r", "o"} + keys)
        type_key(key);
    // Whichever key ended the row, exactly the listed tags were committed, the field is empty and
    // the popup is closed.
    QCOMPARE(committed(commits), tags);
    QCOMPARE(entry.text(), QString());
    QVERIFY(!popup->isVisible());
}

void TestTagEntry::popup_closes_when_the_focus_leaves_data()
{
    QTest::addColumn<bool>("by_tab");
    QTest::newRow("tab") << true;
    QTest::newRow("another field takes the focus") << false;
}

// Leaving the field, by Tab or because another widget takes the focus, must close the open popup
// and must not commit the typed "pro".
void TestTagEntry::popup_closes_when_the_focus_leaves()
{
    QFETCH(bool, by_tab);
    QWidget window;
    auto *entry = new TagEntry;
    auto *other = new QLineEdit;
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(entry);
    layout->addWidget(other);
    entry->set_tags({"project", "prose"});
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    entry->setFocus();
    QSignalSpy commits(entry, &TagEntry::tag_committed);
    for (const char *key : {"p", "r", "o"})
        type_key(QString::fromLatin1(key));
    QAbstractItemView *popup = entry->tag_completer->popup();
    QVERIFY(popup->isVisible());
    if (by_tab)
        type_key(QStringLiteral("Tab"));
    else
        other->setFocus(Qt::OtherFocusReason);
    QVERIFY(!entry->hasFocus());
    QVERIFY(!popup->isVisible());
    QCOMPARE(commits.count(), 0);
}

void TestTagEntry::clicking_a_completion_commits_it()
{
    TagEntry entry;
    entry.set_tags({"Project", "prose"});
    entry.show();
    QSignalSpy commits(&entry, &TagEntry::tag_committed);
    QTest::keyClicks(&entry, "pr");
    QAbstractItemView *popup = entry.tag_completer->popup();
    QVERIFY(popup->isVisible());
    const QModelIndex first = popup->model()->index(0, 0);
    // Clicks the centre of the first completion row in the popup's viewport. The model holds
    // "Project", yet the committed tag is lower-cased like a typed one.
    QTest::mouseClick(popup->viewport(), Qt::LeftButton, {}, popup->visualRect(first).center());
    QCOMPARE(committed(commits), QStringList{"project"});
    QCOMPARE(entry.text(), QString());
}

void TestTagEntry::set_tags_leaves_the_field()
{
    TagEntry entry;
    // set_tags keeps the list exactly as given, with its order and duplicates, and it never
    // touches the text typed in the field.
    entry.set_tags({"b", "a", "b"});
    QCOMPARE(entry.tag_model->stringList(), QStringList({"b", "a", "b"}));
    entry.setText("typed");
    entry.set_tags({});
    QCOMPARE(entry.tag_model->rowCount(), 0);
    QCOMPARE(entry.text(), "typed");
}

// The popup is a window of its own: the theme sheet of the entry's window
// must reach it, also after a theme change.
void TestTagEntry::popup_follows_the_window_theme()
{
    QWidget window;
    auto *entry = new TagEntry;
    (new QVBoxLayout(&window))->addWidget(entry);
    entry->set_tags({"project", "prose"});
    window.show();
    for (const char *theme : {"Light", "Dark"}) {
        // The sheet is set on the window, not on the entry. The popup's base and text colours must
        // then match what theme::theme_colour gives for that theme and each reference colour.
        window.setStyleSheet(theme::stylesheet_for_theme(QString::fromLatin1(theme)));
        entry->clear();
        QTest::keyClicks(entry, "pro");
        QAbstractItemView *popup = entry->tag_completer->popup();
        QVERIFY(popup->isVisible());
        QCOMPARE(popup->objectName(), "tagCompletionPopup");
        QCOMPARE(popup->palette().color(QPalette::Base).name(),
                 theme::theme_colour(QString::fromLatin1(theme), "#2c2c2c"));
        QCOMPARE(popup->palette().color(QPalette::Text).name(),
                 theme::theme_colour(QString::fromLatin1(theme), "#eeeeea"));
        // Hidden so that the next pass opens the popup afresh under the new sheet.
        popup->hide();
    }
}

// A row commits either with the Return key or by emitting the completer's activated signal
// directly, as choosing a completion does.
void TestTagEntry::failing_commit_is_reported_data()
{
    QTest::addColumn<bool>("from_completer");
    QTest::newRow("return key") << false;
    QTest::newRow("completion chosen") << true;
}

// The owner failing to take a tag: the user is told over the entry.
void TestTagEntry::failing_commit_is_reported()
{
    QFETCH(bool, from_completer);
    TagEntry entry;
    entry.set_tags({"project"});
    entry.show();
    // The slot throws out of tag_committed. The entry must catch this and show one warning
    // carrying the exception's message, with the entry as its parent. The recorder logs these
    // dialog calls and expects exactly one warning.
    QObject::connect(&entry, &TagEntry::tag_committed, &entry,
                     [](const QString &) { throw std::runtime_error("tag not added"); });
    test_support::ScriptedDialogs recorder;
    recorder.expect_warning();
    QTest::keyClicks(&entry, "pro");
    if (from_completer)
        emit entry.tag_completer->activated(QStringLiteral("project"));
    else
        QTest::keyClick(&entry, Qt::Key_Return);
    QCOMPARE(recorder.count(test_support::ScriptedDialogs::Kind::Warning), 1);
    QCOMPARE(recorder.calls[0].text, "tag not added");
    QCOMPARE(recorder.calls[0].parent, &entry);
}

QTEST_MAIN(TestTagEntry)
#include "tst_tagentry.moc"
