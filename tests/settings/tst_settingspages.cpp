/*
 * Builds the settings dialog through testing::DialogArgs and checks the layout of each page. It
 * also checks how given preferences map onto the controls and back. Each page in dialog.pages is a
 * scroll area: 0 is editor, 1 notes, 2 language and 3 appearance. The helpers in the anonymous
 * namespace reach the form layout inside a page and read its row labels and fields. Most slots set
 * fields on args.preferences, call make(), then read dialog->preferences(). This shows how an
 * unknown or wrongly cased stored value falls back to a default. Other slots change the controls
 * directly and check that preferences() follows them.
 */
#include "editing/spellcheck.h"
#include "settings/combobox.h"
#include "settings/fonts.h"
#include "settings/settingsdialog.h"
#include "settings/switch.h"
#include "support/dialogargs.h"
#include "support/translation.h"

#include <QFormLayout>
#include <QLabel>
#include <QScrollArea>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QtTest>

#include <memory>

namespace {

// A language code given or expected as a variant: invalid for none.
std::optional<QString> code(const QVariant &value)
{
    // An invalid variant maps to nullopt, so data rows can say "no language" apart from an empty
    // string, which stays a value.
    return value.isValid() ? std::optional<QString>(value.toString()) : std::nullopt;
}

QWidget *page(const SettingsDialog &dialog, int index)
{
    // Expects each stacked page to be a QScrollArea and returns the widget it scrolls, where the
    // page's form lives.
    return qobject_cast<QScrollArea *>(dialog.pages->widget(index))->widget();
}

// The texts of a page's row labels and the controls beside them.
QStringList row_labels(QWidget *page)
{
    QStringList labels;
    // Uses the first QFormLayout found under the page and expects every row to hold a QLabel in
    // its label role.
    auto *form = page->findChild<QFormLayout *>();
    for (int row = 0; row < form->rowCount(); ++row)
        labels.append(
            qobject_cast<QLabel *>(form->itemAt(row, QFormLayout::LabelRole)->widget())->text());
    return labels;
}

QWidget *row_field(QWidget *page, int row)
{
    // Returns the field widget of a row, so callers can compare it with the dialog's public
    // control pointers.
    return page->findChild<QFormLayout *>()->itemAt(row, QFormLayout::FieldRole)->widget();
}

QStringList item_texts(const QComboBox *combo)
{
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i)
        texts.append(combo->itemText(i));
    return texts;
}

} // namespace

class TestSettingsPages : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void editor_page_rows();
    void appearance_page();
    void appearance_fallbacks_data();
    void appearance_fallbacks();
    void theme_choice_data();
    void theme_choice();
    void spellcheck_language_data();
    void spellcheck_language();
    void values_follow_the_controls();
    void notes_page_rows();
    void notes_choices_data();
    void notes_choices();
    void notes_switches_data();
    void notes_switches();
    void language_choice_data();
    void language_choice();

private:
    // Held for the whole run so that every text compared on the pages is the English one.
    std::unique_ptr<testing::ScopedTranslator> _english;
};

void TestSettingsPages::initTestCase()
{
    // Test mode points QStandardPaths at test-only locations, so building dialogs here does not
    // touch the user's real settings.
    QStandardPaths::setTestModeEnabled(true);
    _english = std::make_unique<testing::ScopedTranslator>("en");
}

void TestSettingsPages::editor_page_rows()
{
    const auto dialog = testing::DialogArgs().make();
    QWidget *editor = page(*dialog, 0);
    QCOMPARE(editor->findChild<QLabel *>("settingsHeading")->text(), "Editor");
    QCOMPARE(editor->findChild<QLabel *>("settingsHint")->text(), "Configure the editor.");
    QCOMPARE(row_labels(editor), (QStringList{"Editor width", "Editor font", "Font size",
                                              "Spellcheck language", "Auto-pair parentheses"}));
    QCOMPARE(row_field(editor, 0), dialog->editor_width_combo);
    QCOMPARE(row_field(editor, 1), dialog->editor_font_combo);
    QCOMPARE(row_field(editor, 2), dialog->editor_font_size);
    QCOMPARE(row_field(editor, 3), dialog->spellcheck_language_combo);
    QCOMPARE(row_field(editor, 4), dialog->auto_pair_switch);

    // Item texts are translated labels, while item data holds the stored mode; for example, index
    // 2 carries "full".
    QCOMPARE(item_texts(dialog->editor_width_combo), (QStringList{"Cozy", "Comfy", "Full"}));
    QCOMPARE(dialog->editor_width_combo->itemData(2), QVariant("full"));
    QCOMPARE(item_texts(dialog->editor_font_combo), settings::available_monospace_fonts());
    QCOMPARE(dialog->editor_font_size->minimum(), 9);
    QCOMPARE(dialog->editor_font_size->maximum(), 28);
    QCOMPARE(dialog->editor_font_size->suffix(), " pt");
    // The spin box has a fixed height of 32, the same as the theme combo on the appearance page.
    QCOMPARE(dialog->editor_font_size->height(), 32);

    // "Disabled" without data, then every available language with its code.
    QCOMPARE(dialog->spellcheck_language_combo->itemText(0), "Disabled");
    QVERIFY(!dialog->spellcheck_language_combo->itemData(0).isValid());
    // The combo must list the languages in the order available_languages() returns them, offset by
    // one for the Disabled entry. Each pair holds the code first and the display name second.
    const auto languages = available_languages();
    QCOMPARE(dialog->spellcheck_language_combo->count(), languages.size() + 1);
    for (int i = 0; i < languages.size(); ++i) {
        QCOMPARE(dialog->spellcheck_language_combo->itemText(i + 1), languages[i].second);
        QCOMPARE(dialog->spellcheck_language_combo->itemData(i + 1), QVariant(languages[i].first));
    }

    auto *label = qobject_cast<QLabel *>(
        editor->findChild<QFormLayout *>()->itemAt(4, QFormLayout::LabelRole)->widget());
    // The label's buddy ties it to the switch, and the switch repeats the label text as its
    // accessible name and tool tip.
    QCOMPARE(label->buddy(), dialog->auto_pair_switch);
    QCOMPARE(dialog->auto_pair_switch->accessibleName(), "Auto-pair parentheses");
    QCOMPARE(dialog->auto_pair_switch->toolTip(), "Auto-pair parentheses");
}

void TestSettingsPages::appearance_page()
{
    const auto dialog = testing::DialogArgs().make();
    // Index 3 is the appearance page, which comes after notes and language.
    QWidget *appearance = page(*dialog, 3);
    QCOMPARE(appearance->findChild<QLabel *>("settingsHeading")->text(), "Appearance");
    QCOMPARE(appearance->findChild<QLabel *>("settingsHint")->text(),
             "Customize how Scrivelark looks.");
    QCOMPARE(row_labels(appearance), QStringList{"Theme"});
    QCOMPARE(row_field(appearance, 0), dialog->theme_combo);
    QCOMPARE(item_texts(dialog->theme_combo), (QStringList{"Dark", "Dracula", "Light"}));
    QCOMPARE(dialog->theme_combo->height(), 32);
}

void TestSettingsPages::appearance_fallbacks_data()
{
    // font: "first", "second" or "last" pick an offered family; other text is used as is.
    QTest::addColumn<QString>("width");
    QTest::addColumn<QString>("font");
    QTest::addColumn<int>("font_size");
    QTest::addColumn<QString>("expected_width");
    QTest::addColumn<QString>("expected_font");
    QTest::addColumn<int>("expected_size");

    // Expected fonts use the same tokens, resolved through the family lambda. An unknown width
    // falls back to "cozy", an unknown or wrongly cased font falls back to the first family
    // offered, and the size clamps to 9 to 28.
    QTest::newRow("as given") << "comfy"
                              << "last" << 14 << "comfy"
                              << "last" << 14;
    QTest::newRow("full width") << "full"
                                << "first" << 9 << "full"
                                << "first" << 9;
    QTest::newRow("unknown width") << "wide"
                                   << "first" << 11 << "cozy"
                                   << "first" << 11;
    // Width matching is exact, so "Comfy" with a capital is treated as unknown.
    QTest::newRow("width is case-sensitive") << "Comfy"
                                             << "first" << 11 << "cozy"
                                             << "first" << 11;
    QTest::newRow("unknown font") << "cozy"
                                  << "No Such Mono" << 11 << "cozy"
                                  << "first" << 11;
    QTest::newRow("font in other letter case") << "cozy"
                                               << "lower last" << 11 << "cozy"
                                               << "first" << 11;
    QTest::newRow("size too large") << "cozy"
                                    << "first" << 40 << "cozy"
                                    << "first" << 28;
    QTest::newRow("size too small") << "cozy"
                                    << "first" << 5 << "cozy"
                                    << "first" << 9;
}

void TestSettingsPages::appearance_fallbacks()
{
    QFETCH(QString, width);
    QFETCH(QString, font);
    QFETCH(int, font_size);
    QFETCH(QString, expected_width);
    QFETCH(QString, expected_font);
    QFETCH(int, expected_size);

    const QStringList fonts = settings::available_monospace_fonts();
    // Turns the tokens into real names from the families offered. This keeps the rows independent
    // of which fonts the machine has.
    const auto family = [&fonts](const QString &name) {
        if (name == "first")
            return fonts.first();
        if (name == "last")
            return fonts.last();
        if (name == "lower last")
            return fonts.last().toLower();
        return name;
    };
    // If the last family lowercases to itself, the case row would test nothing, so the row is
    // skipped instead.
    if (font == "lower last" && fonts.last().toLower() == fonts.last())
        QSKIP("the last offered family has no upper-case letter");

    testing::DialogArgs args;
    args.preferences.editor_width_mode = width;
    args.preferences.editor_font_family = family(font);
    args.preferences.editor_font_size = font_size;
    const auto dialog = args.make();
    const settings::Preferences values = dialog->preferences();
    QCOMPARE(values.editor_width_mode, expected_width);
    QCOMPARE(values.editor_font_family, family(expected_font));
    QCOMPARE(values.editor_font_size, expected_size);
    // The spin box itself shows the clamped size, not only the value reported by preferences().
    QCOMPARE(dialog->editor_font_size->value(), expected_size);
}

void TestSettingsPages::theme_choice_data()
{
    QTest::addColumn<QString>("theme");
    QTest::addColumn<QString>("shown");

    // Theme names must match the combo texts exactly; anything else, including a lower-case name,
    // shows Dark.
    QTest::newRow("dark") << "Dark"
                          << "Dark";
    QTest::newRow("dracula") << "Dracula"
                             << "Dracula";
    QTest::newRow("light") << "Light"
                           << "Light";
    QTest::newRow("other letter case") << "light"
                                       << "Dark";
    QTest::newRow("unknown") << "Solarized"
                             << "Dark";
}

void TestSettingsPages::theme_choice()
{
    QFETCH(QString, theme);
    QFETCH(QString, shown);

    testing::DialogArgs args;
    args.preferences.theme_name = theme;
    const auto dialog = args.make();
    QCOMPARE(dialog->theme_combo->currentText(), shown);
    // The switches still paint in the name given, checked or not.
    QCOMPARE(dialog->property("scrivelarkTheme").toString(), theme);
}

void TestSettingsPages::spellcheck_language_data()
{
    QTest::addColumn<QVariant>("given");
    QTest::addColumn<QVariant>("expected");

    // Any value not offered by available_languages() reports no language. This includes empty text
    // and upper-case text.
    QTest::newRow("no language") << QVariant() << QVariant();
    QTest::newRow("empty text") << QVariant("") << QVariant();
    QTest::newRow("not available") << QVariant("xx") << QVariant();
    QTest::newRow("other letter case") << QVariant("EN") << QVariant();
    // One row for each available language, named by its code, and each code must come back
    // unchanged.
    for (const auto &[code, name] : available_languages())
        QTest::newRow(qPrintable(code)) << QVariant(code) << QVariant(code);
}

void TestSettingsPages::spellcheck_language()
{
    QFETCH(QVariant, given);
    QFETCH(QVariant, expected);

    testing::DialogArgs args;
    // Auto-pair is turned off and checked afterwards, so the language handling must leave other
    // preferences as given.
    args.preferences.auto_pair_enabled = false;
    args.preferences.spellcheck_language = code(given);
    const auto dialog = args.make();
    const settings::Preferences values = dialog->preferences();
    QCOMPARE(values.spellcheck_language, code(expected));
    QCOMPARE(values.auto_pair_enabled, false);
}

void TestSettingsPages::values_follow_the_controls()
{
    const QStringList fonts = settings::available_monospace_fonts();
    const auto languages = available_languages();
    // The test has to pick a real language, so it is skipped on machines that offer none.
    if (languages.isEmpty())
        QSKIP("no spell-checking language is available");

    testing::DialogArgs args;
    args.preferences.spellcheck_language = languages.first().first;
    const auto dialog = args.make();

    // Index 2 of the width combo is "full". The font combo lists exactly the families offered, so
    // fonts.size() - 1 is the last one.
    dialog->editor_width_combo->setCurrentIndex(2);
    dialog->editor_font_combo->setCurrentIndex(fonts.size() - 1);
    dialog->editor_font_size->setValue(20);
    // click() toggles the switch. It is expected to start checked here, since the value then reads
    // false.
    dialog->auto_pair_switch->click();
    const settings::Preferences values = dialog->preferences();
    QCOMPARE(values.editor_width_mode, "full");
    QCOMPARE(values.editor_font_family, fonts.last());
    QCOMPARE(values.editor_font_size, 20);
    QCOMPARE(values.auto_pair_enabled, false);
    QCOMPARE(values.spellcheck_language, languages.first().first);

    // Choosing "Disabled" reports no language, not a text that stands for it.
    dialog->spellcheck_language_combo->setCurrentIndex(0);
    QCOMPARE(dialog->preferences().spellcheck_language, std::nullopt);
    // With Disabled at index 0, index languages.size() is the last language.
    dialog->spellcheck_language_combo->setCurrentIndex(languages.size());
    QCOMPARE(dialog->preferences().spellcheck_language, languages.last().first);
}

void TestSettingsPages::notes_page_rows()
{
    const auto dialog = testing::DialogArgs().make();
    // Index 1 is the notes page.
    QWidget *notes = page(*dialog, 1);
    QCOMPARE(notes->findChild<QLabel *>("settingsHeading")->text(), "Notes");
    QCOMPARE(notes->findChild<QLabel *>("settingsHint")->text(),
             "Control how notes are ordered, searched, and removed.");
    auto *form = notes->findChild<QFormLayout *>();
    QCOMPARE(form->verticalSpacing(), 14);
    QCOMPARE(row_labels(notes),
             (QStringList{"On startup", "Sort notes by", "Search archived", "Confirm deletion"}));
    QCOMPARE(row_field(notes, 0), dialog->note_startup_combo);
    QCOMPARE(row_field(notes, 1), dialog->note_sort_combo);
    QCOMPARE(row_field(notes, 2), dialog->search_archived_switch);
    QCOMPARE(row_field(notes, 3), dialog->confirm_delete_switch);
    // Only the two switch rows are checked for a buddy, and for a tool tip and accessible name
    // that match the label.
    for (int row : {2, 3}) {
        auto *label = qobject_cast<QLabel *>(form->itemAt(row, QFormLayout::LabelRole)->widget());
        QCOMPARE(label->buddy(), row_field(notes, row));
        QCOMPARE(row_field(notes, row)->toolTip(), label->text());
        QCOMPARE(row_field(notes, row)->accessibleName(), label->text());
    }
    QCOMPARE(item_texts(dialog->note_startup_combo),
             (QStringList{"Last active note", "Latest modified note"}));
    QCOMPARE(item_texts(dialog->note_sort_combo), (QStringList{"Last modified", "Newest"}));

    // Page 2 holds a single row for the interface language.
    QWidget *language = page(*dialog, 2);
    QCOMPARE(language->findChild<QLabel *>("settingsHeading")->text(), "Language");
    QCOMPARE(row_labels(language), QStringList{"Interface language"});
    QCOMPARE(row_field(language, 0), dialog->language_combo);
    QCOMPARE(item_texts(dialog->language_combo), (QStringList{"System default", "English"}));
}

void TestSettingsPages::notes_choices_data()
{
    QTest::addColumn<QVariant>("startup_mode"); // invalid: the default is left
    QTest::addColumn<QString>("sort_by");
    QTest::addColumn<QString>("expected_startup");
    QTest::addColumn<QString>("expected_sort");

    // Start-up modes offered are "last" and "latest", and sort modes are "modified" and "newest".
    // Any other value falls back to "last" or "modified", and a wrongly cased value counts as
    // unknown.
    QTest::newRow("as given") << QVariant("latest") << "newest"
                              << "latest"
                              << "newest";
    QTest::newRow("last, modified") << QVariant("last") << "modified"
                                    << "last"
                                    << "modified";
    QTest::newRow("new is not offered") << QVariant("new") << "newest"
                                        << "last"
                                        << "newest";
    QTest::newRow("unknown texts") << QVariant("Latest") << "title"
                                   << "last"
                                   << "modified";
    // An invalid variant leaves startup_mode as DialogArgs sets it, and that default is expected
    // to read back as "last".
    QTest::newRow("default start-up mode") << QVariant() << "modified"
                                           << "last"
                                           << "modified";
}

void TestSettingsPages::notes_choices()
{
    QFETCH(QVariant, startup_mode);
    QFETCH(QString, sort_by);
    QFETCH(QString, expected_startup);
    QFETCH(QString, expected_sort);

    testing::DialogArgs args;
    args.preferences.note_sort_by = sort_by;
    if (startup_mode.isValid())
        args.preferences.startup_mode = startup_mode.toString();
    const auto dialog = args.make();
    const settings::Preferences values = dialog->preferences();
    QCOMPARE(values.startup_mode, expected_startup);
    QCOMPARE(values.note_sort_by, expected_sort);
}

void TestSettingsPages::notes_switches_data()
{
    QTest::addColumn<bool>("search_archived");
    QTest::addColumn<bool>("confirm_delete");

    // The two rows use opposite states, so a switch wired to the other preference would fail one
    // of them.
    QTest::newRow("search, no confirmation") << true << false;
    QTest::newRow("confirmation, no search") << false << true;
}

void TestSettingsPages::notes_switches()
{
    QFETCH(bool, search_archived);
    QFETCH(bool, confirm_delete);

    testing::DialogArgs args;
    args.preferences.search_archived = search_archived;
    args.preferences.confirm_deletion = confirm_delete;
    const auto dialog = args.make();
    QCOMPARE(dialog->search_archived_switch->isChecked(), search_archived);
    QCOMPARE(dialog->confirm_delete_switch->isChecked(), confirm_delete);
    settings::Preferences values = dialog->preferences();
    QCOMPARE(values.search_archived, search_archived);
    QCOMPARE(values.confirm_deletion, confirm_delete);

    // Each click flips its own switch, and preferences() must report the flipped states.
    dialog->search_archived_switch->click();
    dialog->confirm_delete_switch->click();
    values = dialog->preferences();
    QCOMPARE(values.search_archived, !search_archived);
    QCOMPARE(values.confirm_deletion, !confirm_delete);
}

void TestSettingsPages::language_choice_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("expected");

    // Only "system" and "en" are accepted, and only exactly; anything else reads back as "system".
    QTest::newRow("system") << "system"
                            << "system";
    QTest::newRow("english") << "en"
                             << "en";
    QTest::newRow("spanish is not offered") << "es"
                                            << "system";
    QTest::newRow("other letter case") << "EN"
                                       << "system";
    QTest::newRow("empty") << ""
                           << "system";
}

void TestSettingsPages::language_choice()
{
    QFETCH(QString, language);
    QFETCH(QString, expected);

    testing::DialogArgs args;
    args.preferences.interface_language = language;
    const auto dialog = args.make();
    QCOMPARE(dialog->preferences().interface_language, expected);
    // Combo index 0 is System default and index 1 is English, so this picks the choice opposite to
    // the one loaded.
    dialog->language_combo->setCurrentIndex(expected == "en" ? 0 : 1);
    QCOMPARE(dialog->preferences().interface_language, expected == "en" ? "system" : "en");
}

// QTEST_MAIN creates the application object that the dialog's widgets need, unlike the widget-free
// test above.
QTEST_MAIN(TestSettingsPages)
#include "tst_settingspages.moc"
