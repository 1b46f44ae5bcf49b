/*
 * Tests the settings dialog's structure and its Save flow. The structure tests cover the fixed
 * size, the sidebar, the seven scroll-area pages and the Save and Cancel box. They also cover how
 * category rows, including a spacer row without a page index, map to stack pages, and the keymap
 * page's eight shortcut rows. Save runs a duplicate-shortcut check that warns through
 * ScriptedDialogs and keeps the dialog open, while every way of rejecting skips that check. Tests
 * that need exec() act from a zero-delay timer inside its event loop and end it with done(-1) from
 * a second timer if it hangs.
 */
#include "settings/combobox.h"
#include "settings/formrows.h"
#include "settings/settingsdialog.h"
#include "settings/shortcutcheck.h"
#include "settings/shortcutedit.h"
#include "settings/tables.h"
#include "support/dialogargs.h"
#include "support/scripteddialogs.h"
#include "support/translation.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTranslator>
#include <QtTest>

#include <memory>
#include <optional>

namespace {

using test_support::ScriptedDialogs;
using Kind = ScriptedDialogs::Kind;

// Finds the dialog's button box and returns one of its standard buttons, or null if that button is
// not present.
QPushButton *button(SettingsDialog &dialog, QDialogButtonBox::StandardButton which)
{
    return dialog.findChild<QDialogButtonBox *>()->button(which);
}

// PortableText parses the English modifier names in the test data whatever translation is active,
// so "Ctrl+S" means the same key in every row.
QKeySequence portable(const QString &text)
{
    return QKeySequence::fromString(text, QKeySequence::PortableText);
}

} // namespace

class TestSettingsDialog : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void construction();
    void category_rows();
    void select_category_data();
    void select_category();
    void spacer_changes_nothing();
    void duplicate_check_data();
    void duplicate_check();
    void duplicates_named_as_the_fields_show_them();
    void save_after_conflict_cleared();
    void rejecting_never_checks_data();
    void rejecting_never_checks();
    void keymap_rows();
    void shortcut_values_data();
    void shortcut_values();
    void reset_shortcuts();

private:
    // English stays installed for every test unless a test installs its own translator.
    std::unique_ptr<testing::ScopedTranslator> _english;
};

void TestSettingsDialog::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    _english = std::make_unique<testing::ScopedTranslator>("en");
}

void TestSettingsDialog::construction()
{
    QWidget parent;
    // Even with a parent, the dialog must remain a top-level window.
    const auto dialog = testing::DialogArgs().make(&parent);
    QCOMPARE(dialog->parentWidget(), &parent);
    QVERIFY(dialog->isWindow());
    QCOMPARE(dialog->windowTitle(), "Settings");
    QVERIFY(dialog->isModal());
    // Equal minimum and maximum sizes fix the dialog at 760 by 550.
    QCOMPARE(dialog->minimumSize(), QSize(760, 550));
    QCOMPARE(dialog->maximumSize(), QSize(760, 550));
    QVERIFY(dialog->styleSheet().isEmpty());

    auto *sidebar = dialog->findChild<QFrame *>("settingsSidebar");
    QVERIFY(sidebar);
    QCOMPARE(sidebar->width(), 180);
    QCOMPARE(dialog->category_list->objectName(), "settingsCategories");
    QCOMPARE(dialog->category_list->parentWidget(), sidebar);

    // Seven pages, each in a frameless scroll area that never scrolls sideways.
    QCOMPARE(dialog->pages->count(), 7);
    for (int i = 0; i < dialog->pages->count(); ++i) {
        auto *area = qobject_cast<QScrollArea *>(dialog->pages->widget(i));
        QVERIFY(area);
        QCOMPARE(area->frameShape(), QFrame::NoFrame);
        QVERIFY(area->widgetResizable());
        QCOMPARE(area->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QCOMPARE(area->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
        // The common top of every page: heading, then the word-wrapped hint.
        auto *heading = area->widget()->findChild<QLabel *>("settingsHeading");
        auto *hint = area->widget()->findChild<QLabel *>("settingsHint");
        QVERIFY(heading && hint);
        QVERIFY(hint->wordWrap());
    }

    // Qt's own Save and Cancel, nothing else.
    auto *buttons = dialog->findChild<QDialogButtonBox *>();
    QCOMPARE(buttons->standardButtons(), QDialogButtonBox::Save | QDialogButtonBox::Cancel);
    // QMargins takes left, top, right, bottom, so the right margin is wider than the left.
    QCOMPARE(buttons->contentsMargins(), QMargins(12, 8, 18, 12));

    // A new dialog starts on the Editor row and page.
    QCOMPARE(dialog->category_list->currentRow(), 0);
    QCOMPARE(dialog->pages->currentIndex(), 0);
    QVERIFY(dialog->pages->currentWidget()->isAncestorOf(dialog->editor_width_combo));
}

void TestSettingsDialog::category_rows()
{
    const auto dialog = testing::DialogArgs().make();
    QListWidget *list = dialog->category_list;
    const QStringList texts{"Editor", "Notes", "Language", "Appearance",
                            "Keymap", "",      "Data",     "About"};
    // Each row's UserRole holds its page index. The spacer holds none, which is why Data and About
    // sit one row below their page index.
    const QList<QVariant> indexes{0, 1, 2, 3, 4, QVariant(), 5, 6};
    QCOMPARE(list->count(), texts.size());
    for (int row = 0; row < list->count(); ++row) {
        QCOMPARE(list->item(row)->text(), texts[row]);
        QCOMPARE(list->item(row)->data(Qt::UserRole), indexes[row]);
    }
    QListWidgetItem *spacer = list->item(5);
    // With no flags the spacer cannot be selected or enabled; it only adds 14 pixels of height.
    QCOMPARE(spacer->flags(), Qt::NoItemFlags);
    QCOMPARE(spacer->sizeHint(), QSize(0, 14));
}

void TestSettingsDialog::select_category_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("heading"); // of the page shown

    QTest::newRow("editor") << 0 << 0 << "Editor";
    QTest::newRow("notes") << 1 << 1 << "Notes";
    QTest::newRow("language") << 2 << 2 << "Language";
    QTest::newRow("appearance") << 3 << 3 << "Appearance";
    QTest::newRow("keymap") << 4 << 4 << "Keymap";
    // Rows after the spacer show the page whose index is one lower.
    QTest::newRow("data") << 6 << 5 << "Data";
    QTest::newRow("about") << 7 << 6 << "About";
}

void TestSettingsDialog::select_category()
{
    QFETCH(int, row);
    QFETCH(int, page);
    QFETCH(QString, heading);

    const auto dialog = testing::DialogArgs().make();
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    QListWidget *list = dialog->category_list;
    // A real click at the item's centre goes through the list's own selection handling, not only
    // through setCurrentRow.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->item(row)).center());
    QCOMPARE(list->currentRow(), row);
    QCOMPARE(dialog->pages->currentIndex(), page);
    QCOMPARE(dialog->pages->currentWidget()->findChild<QLabel *>("settingsHeading")->text(),
             heading);
}

void TestSettingsDialog::spacer_changes_nothing()
{
    const auto dialog = testing::DialogArgs().make();
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    QListWidget *list = dialog->category_list;
    list->setCurrentRow(3);

    // A click on the spacer selects nothing.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->item(5)).center());
    QCOMPARE(list->currentRow(), 3);
    QCOMPARE(dialog->pages->currentIndex(), 3);

    // Made current some other way, an item without a page index changes nothing.
    list->setCurrentItem(list->item(5), QItemSelectionModel::NoUpdate);
    QCOMPARE(list->currentRow(), 5);
    QCOMPARE(dialog->pages->currentIndex(), 3);
    // An item added after construction also has no UserRole data, so it too leaves the page
    // unchanged.
    auto *stray = new QListWidgetItem("stray", list);
    list->setCurrentItem(stray);
    QCOMPARE(dialog->pages->currentIndex(), 3);
}

void TestSettingsDialog::duplicate_check_data()
{
    QTest::addColumn<QStringList>("changes"); // id, sequence, id, sequence...
    QTest::addColumn<QString>("duplicates");  // empty: Save is accepted

    QTest::newRow("defaults") << QStringList{} << "";
    QTest::newRow("two share Ctrl+S") << QStringList{"new", "Ctrl+S"} << "Ctrl+S";
    QTest::newRow("three share one, listed once")
        << QStringList{"new", "Ctrl+S", "find", "Ctrl+S"} << "Ctrl+S";
    QTest::newRow("two shared, ascending")
        << QStringList{"new", "Ctrl+S", "pin", "Ctrl+F"} << "Ctrl+F, Ctrl+S";
    QTest::newRow("cleared fields are no duplicates")
        << QStringList{"new", "", "find", "", "save", ""} << "";
    // Swapping two defaults leaves no clash, since only the final set of shortcuts is checked.
    QTest::newRow("swapped shortcuts") << QStringList{"new", "Ctrl+F", "find", "Ctrl+N"} << "";
}

void TestSettingsDialog::duplicate_check()
{
    QFETCH(QStringList, changes);
    QFETCH(QString, duplicates);

    ScriptedDialogs recorder;
    // A warning is expected only for rows with duplicates. Rows without duplicates must leave
    // recorder.calls empty.
    if (!duplicates.isEmpty())
        recorder.expect_warning();
    const auto dialog = testing::DialogArgs().make();
    // Changes come in id and sequence pairs; the i + 1 < size condition skips an unpaired trailing
    // id.
    for (qsizetype i = 0; i + 1 < changes.size(); i += 2)
        dialog->shortcut_edits.value(changes[i])->setKeySequence(portable(changes[i + 1]));
    QSignalSpy accepted(dialog.get(), &QDialog::accepted);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));

    // A mouse click on Save follows the same route as a user's click.
    QTest::mouseClick(button(*dialog, QDialogButtonBox::Save), Qt::LeftButton);

    if (duplicates.isEmpty()) {
        QVERIFY(recorder.calls.isEmpty());
        QCOMPARE(accepted.size(), 1);
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        QVERIFY(dialog->isHidden());
        return;
    }
    QCOMPARE(recorder.count(Kind::Warning), 1);
    QCOMPARE(recorder.calls.value(0).parent, dialog.get());
    QCOMPARE(recorder.calls[0].title, "Duplicate shortcuts");
    QCOMPARE(recorder.calls[0].text,
             "Each action needs a unique shortcut. Duplicates: " + duplicates);
    // The dialog stays open with every field as the user left it.
    QCOMPARE(accepted.size(), 0);
    QVERIFY(!dialog->isHidden());
    for (qsizetype i = 0; i + 1 < changes.size(); i += 2)
        QCOMPARE(dialog->shortcut_values().value(changes[i]), changes[i + 1]);
}

// In Spanish Qt names Ctrl "Control": the warning names a clash exactly as
// the fields (and menus and tooltips) show that shortcut.
void TestSettingsDialog::duplicates_named_as_the_fields_show_them()
{
    testing::ScopedTranslator spanish("es");
    QTranslator qt_spanish;
    // Without Qt's Spanish catalogue, the native text would equal the English text and the check
    // would prove nothing, so the test is skipped.
    if (!qt_spanish.load(QStringLiteral("qtbase_es"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QSKIP("Qt's Spanish catalogue is not installed");
    QCoreApplication::installTranslator(&qt_spanish);
    // The scope guard removes Qt's translator on every exit, including a failed check, before
    // qt_spanish is destroyed.
    const auto remove = qScopeGuard([&] { QCoreApplication::removeTranslator(&qt_spanish); });
    const QString shown = portable("Ctrl+Shift+S").toString(QKeySequence::NativeText);
    // Also confirms that the catalogue actually changed the shown text.
    QVERIFY2(shown != "Ctrl+Shift+S", qPrintable(shown));

    ScriptedDialogs recorder;
    recorder.expect_warning();
    const auto dialog = testing::DialogArgs().make();
    dialog->shortcut_edits.value(u"new")->setKeySequence(portable("Ctrl+Shift+S"));
    dialog->shortcut_edits.value(u"find")->setKeySequence(portable("Ctrl+Shift+S"));
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    QTest::mouseClick(button(*dialog, QDialogButtonBox::Save), Qt::LeftButton);

    QCOMPARE(recorder.count(Kind::Warning), 1);
    QCOMPARE(recorder.calls[0].text,
             QString::fromUtf8("Cada acción necesita un atajo único. Duplicados: ") + shown);
    // The key sequence edit shows its text in an inner line edit, and that text must match the
    // warning's.
    const auto *field = dialog->shortcut_edits.value(u"new")->findChild<QLineEdit *>();
    QVERIFY(field);
    QCOMPARE(field->text(), shown);
    // shortcut_text turns a stored portable text into the same form that is shown.
    QCOMPARE(settings::shortcut_text(QStringLiteral("Ctrl+Shift+S")), shown);
}

void TestSettingsDialog::save_after_conflict_cleared()
{
    ScriptedDialogs recorder;
    recorder.expect_warning();
    const auto dialog = testing::DialogArgs().make();
    dialog->shortcut_edits.value(u"history")->setKeySequence(portable("Ctrl+S"));

    // exec() returns Accepted once Save passes the check.
    int step = 0;
    QTimer::singleShot(0, dialog.get(), [&] {
        ++step;
        button(*dialog, QDialogButtonBox::Save)->click();
        QCOMPARE(recorder.count(Kind::Warning), 1);
        dialog->shortcut_edits.value(u"history")->setKeySequence(QKeySequence());
        button(*dialog, QDialogButtonBox::Save)->click();
    });
    // done(-1) ends exec() with a result that is neither Accepted nor Rejected, so a hang fails
    // the comparison instead of blocking the test.
    QTimer::singleShot(5000, dialog.get(), [&] { dialog->done(-1); }); // watchdog
    QCOMPARE(dialog->exec(), int(QDialog::Accepted));
    // Confirms that the timer ran exactly once.
    QCOMPARE(step, 1);
    // Still one warning: the second Save raised none.
    QCOMPARE(recorder.count(Kind::Warning), 1);
    // The cleared field reads back as an empty string.
    QCOMPARE(dialog->shortcut_values().value(u"history"), "");
}

void TestSettingsDialog::rejecting_never_checks_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("cancel button") << "cancel";
    QTest::newRow("escape key") << "escape";
    QTest::newRow("window closed") << "close";
}

void TestSettingsDialog::rejecting_never_checks()
{
    QFETCH(QString, how);

    ScriptedDialogs recorder;
    const auto dialog = testing::DialogArgs().make();
    // A clash is set up first, so any check made on rejection would record a warning.
    dialog->shortcut_edits.value(u"new")->setKeySequence(portable("Ctrl+S"));
    QTimer::singleShot(0, dialog.get(), [&] {
        if (how == "cancel")
            button(*dialog, QDialogButtonBox::Cancel)->click();
        else if (how == "escape")
            QTest::keyClick(dialog.get(), Qt::Key_Escape);
        else
            dialog->close();
    });
    QTimer::singleShot(5000, dialog.get(), [&] { dialog->done(-1); }); // watchdog
    // Rejected must come from the dialog itself; the timer's -1 would fail this comparison as
    // well.
    QCOMPARE(dialog->exec(), int(QDialog::Rejected));
    QVERIFY(recorder.calls.isEmpty());
}

void TestSettingsDialog::keymap_rows()
{
    const auto dialog = testing::DialogArgs().make();
    // The edits are keyed in table order, the same order as the default shortcut map.
    QCOMPARE(dialog->shortcut_edits.keys(), (QStringList{"new", "find", "save", "preview", "delete",
                                                         "pin", "archive", "history"}));

    auto *page = qobject_cast<QScrollArea *>(dialog->pages->widget(4))->widget();
    QCOMPARE(page->findChild<QLabel *>("settingsHeading")->text(), "Keymap");
    QCOMPARE(page->findChild<QLabel *>("settingsHint")->text(),
             "Remap keyboard shortcuts. Changes are stored locally.");
    auto *form = page->findChild<QFormLayout *>();
    QCOMPARE(form->rowCount(), 8);
    const QStringList labels{
        "New note",    "Focus search",      "Save immediately",        "Toggle Markdown preview",
        "Delete note", "Pin or unpin note", "Archive or restore note", "Show note history"};
    int row = 0;
    // Iterating the map yields entries in table order, and row counts along with them, so each
    // label and field pairs with its id.
    for (const auto &[id, edit] : dialog->shortcut_edits) {
        auto *label = qobject_cast<QLabel *>(form->itemAt(row, QFormLayout::LabelRole)->widget());
        QCOMPARE(label->text(), labels[row]);
        // Every label has the fixed column width and the 32-pixel row height.
        QCOMPARE(label->size(), QSize(settings::LABEL_COLUMN_WIDTH, 32));
        QCOMPARE(form->itemAt(row, QFormLayout::FieldRole)->widget(), edit);
        QCOMPARE(edit->minimumHeight(), 32);
        QCOMPARE(edit->maximumHeight(), 32);
        ++row;
    }
    // findChild returns the first push button it finds, which is expected to be the reset button.
    auto *reset = page->findChild<QPushButton *>();
    QVERIFY(reset);
    QCOMPARE(reset->text(), "Reset to defaults");
}

void TestSettingsDialog::shortcut_values_data()
{
    QTest::addColumn<QStringList>("given");    // id, sequence... in the order given
    QTest::addColumn<QStringList>("expected"); // the eight texts in table order

    QTest::newRow("defaults come back unchanged")
        << QStringList{"new",     "Ctrl+N",         "find",    "Ctrl+F",
                       "save",    "Ctrl+S",         "preview", "Ctrl+Shift+M",
                       "delete",  "Ctrl+Backspace", "pin",     "Ctrl+Shift+P",
                       "archive", "Ctrl+Shift+A",   "history", "Ctrl+Shift+H"}
        << QStringList{"Ctrl+N",         "Ctrl+F",       "Ctrl+S",       "Ctrl+Shift+M",
                       "Ctrl+Backspace", "Ctrl+Shift+P", "Ctrl+Shift+A", "Ctrl+Shift+H"};
    // The order of the given pairs does not matter: values always come back in table order.
    QTest::newRow("rows keep table order whatever the map's order")
        << QStringList{"history", "F5",  "pin",     "Alt+P",  "new",     "Ctrl+Alt+N",
                       "find",    "",    "save",    "Ctrl+S", "preview", "F6",
                       "delete",  "Del", "archive", "F7"}
        << QStringList{"Ctrl+Alt+N", "", "Ctrl+S", "F6", "Del", "Alt+P", "F7", "F5"};
    // shortcut_values reports clashes unchanged; only Save checks for them.
    QTest::newRow("duplicates stay as given")
        << QStringList{"new",    "Ctrl+S", "find", "Ctrl+S", "save",    "Ctrl+S", "preview", "",
                       "delete", "",       "pin",  "",       "archive", "",       "history", ""}
        << QStringList{"Ctrl+S", "Ctrl+S", "Ctrl+S", "", "", "", "", ""};
    // A two-chord sequence keeps both chords in its text.
    QTest::newRow("two-chord sequence")
        << QStringList{"new",     "Ctrl+K, Ctrl+N",
                       "find",    "",
                       "save",    "",
                       "preview", "",
                       "delete",  "",
                       "pin",     "",
                       "archive", "",
                       "history", ""}
        << QStringList{"Ctrl+K, Ctrl+N", "", "", "", "", "", "", ""};
}

void TestSettingsDialog::shortcut_values()
{
    QFETCH(QStringList, given);
    QFETCH(QStringList, expected);

    testing::DialogArgs args;
    // Starts from an empty map so that only the given pairs reach the dialog.
    args.preferences.shortcuts = {};
    for (qsizetype i = 0; i + 1 < given.size(); i += 2)
        args.preferences.shortcuts.insert(given[i], given[i + 1]);
    const auto dialog = args.make();
    const settings::ShortcutMap values = dialog->shortcut_values();
    QCOMPARE(values.keys(), (QStringList{"new", "find", "save", "preview", "delete", "pin",
                                         "archive", "history"}));
    QCOMPARE(values.values(), expected);
}

void TestSettingsDialog::reset_shortcuts()
{
    testing::DialogArgs args;
    args.preferences.shortcuts.insert("new", "F2");
    args.preferences.shortcuts.insert("find", "");
    args.preferences.shortcuts.insert("pin", "Ctrl+S");
    const auto dialog = args.make();
    // An unsaved edit in a field is also replaced by the reset.
    dialog->shortcut_edits.value(u"history")->setKeySequence(portable("Ctrl+Shift+K"));

    auto *page = qobject_cast<QScrollArea *>(dialog->pages->widget(4))->widget();
    page->findChild<QPushButton *>()->click();

    // After the reset, every field matches the default table, whatever the preferences or edits
    // held.
    QCOMPARE(dialog->shortcut_values(), testing::default_shortcut_map());
}

QTEST_MAIN(TestSettingsDialog)
#include "tst_settingsdialog.moc"
