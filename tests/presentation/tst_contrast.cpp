// Every text of every theme stands out from its background by at least the
// WCAG contrast ratio 4.5:1, and every part that shows a control's state
// (switch tracks and thumb, focus frames, field borders) by 3:1, read from
// each theme's generated sheet and the colours drawn by code.

#include "presentation/theme.h"

#include <QColor>
#include <QRegularExpression>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <span>

namespace {

// The value of property in the rule with exactly this selector text (white
// space collapsed), or an empty text when the sheet has no such declaration.
QString declared(const QString &sheet, const QString &selector, const QString &property)
{
    // Each match is one rule. Group 1 is all text up to an opening brace, which is the selector,
    // and group 2 is the body up to the next closing brace. Braces cannot nest, and any text
    // before a selector, such as a sheet comment, becomes part of group 1 and keeps that rule from
    // matching.
    static const QRegularExpression rule(QStringLiteral("([^{}]+)\\{([^}]*)\\}"));
    static const QRegularExpression space(QStringLiteral("\\s+"));
    // Rules are read in sheet order, and the first one whose selector matches and that also
    // declares the property decides. A matching rule without the property just moves the search
    // on.
    for (const QRegularExpressionMatch &match : rule.globalMatch(sheet)) {
        // White space collapses to one space and the ends are trimmed, so a selector spread over
        // lines matches its one-line form. "QLineEdit,QTextEdit" still differs from "QLineEdit,
        // QTextEdit".
        if (match.captured(1).replace(space, QStringLiteral(" ")).trimmed() != selector)
            continue;
        // The text after the last semicolon has no colon and fails the colon > 0 test, as does a
        // declaration that starts with a colon.
        for (const QString &declaration : match.captured(2).split(u';')) {
            const qsizetype colon = declaration.indexOf(u':');
            if (colon > 0 && declaration.left(colon).trimmed() == property)
                return declaration.mid(colon + 1).trimmed();
        }
    }
    // An empty result becomes an invalid QColor in colour_of, so a missing declaration fails the
    // isValid check instead of being measured.
    return QString();
}

// Gives 0 for black and 1 for white. Each channel, read from 0 to 1, is linearised, and the three
// are weighted with green heaviest, so white gives 0.2126 + 0.7152 + 0.0722 = 1.
double relative_luminance(const QColor &colour)
{
    // Dark channels scale linearly and the rest follow the 2.4 power curve. A channel of 128/255,
    // about 0.502, becomes (0.557 / 1.055)^2.4, about 0.216.
    const auto channel = [](double value) {
        return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) +
           0.0722 * channel(colour.blueF());
}

double contrast_ratio(const QColor &a, const QColor &b)
{
    const double la = relative_luminance(a);
    const double lb = relative_luminance(b);
    // The ratio does not depend on argument order and runs from 1 for equal colours to 21 for
    // white on black, 1.05 / 0.05. Mid grey on white gives 1.05 / (0.216 + 0.05), about 3.95,
    // which is enough for 3:1 but not for 4.5:1.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Where a colour is read: a rule's selector and one of its properties, or
// "link" for the link colour of the theme maps (the sheet cannot set it).
struct Source {
    // Either a real selector or one of the markers "link", "token" and "literal", which colour_of
    // tests before reading the sheet.
    const char *selector;
    // The declared property, the token name or the colour text itself, depending on the selector.
    const char *property;
};

constexpr Source LINK{"link", ""};
// Colours that code draws, by their token in the theme maps.
constexpr Source PLACEHOLDER{"token", theme::PLACEHOLDER_COLOUR};
constexpr Source SWITCH_ON{"token", theme::SWITCH_ON_COLOUR};
constexpr Source SWITCH_OFF{"token", theme::SWITCH_OFF_COLOUR};
// The switch's thumb is white in every theme.
constexpr Source THUMB{"literal", "#ffffff"};

// Each text state the sheet gives a look, with the background it is drawn on.
// Transparent widgets name the background of the area they sit in.
struct TextState {
    const char *name;
    Source text;
    Source background;
};

// Each row becomes one test row per theme, keyed by its index. Selectors must match the generated
// sheet exactly, including the space after each comma and quoted property values, because declared
// compares whole selector texts.
constexpr TextState STATES[] = {
    {"window text", {"QWidget", "color"}, {"QWidget", "background"}},
    {"main window", {"QWidget", "color"}, {"QMainWindow", "background"}},
    {"sidebar text", {"QWidget", "color"}, {"#sidebar", "background"}},
    {"view button", {"#viewButton", "color"}, {"#sidebar", "background"}},
    {"checked view button",
     {"#viewButton:checked", "color"},
     {"#viewButton:checked", "background"}},
    {"edited text", {"QLineEdit, QTextEdit, QPlainTextEdit", "color"}, {"QWidget", "background"}},
    {"search text", {"QLineEdit, QTextEdit, QPlainTextEdit", "color"}, {"#sidebar", "background"}},
    {"selected edited text",
     {"QLineEdit, QTextEdit, QPlainTextEdit", "selection-color"},
     {"QLineEdit, QTextEdit, QPlainTextEdit", "selection-background-color"}},
    {"tag entry", {"#tagEntry", "color"}, {"QWidget", "background"}},
    {"preview text", {"QLineEdit, QTextEdit, QPlainTextEdit", "color"}, {"#preview", "background"}},
    {"preview link", LINK, {"#preview", "background"}},
    {"link on a page", LINK, {"QWidget", "background"}},
    {"note list", {"QWidget", "color"}, {"#sidebar", "background"}},
    {"selected list row",
     {"QListWidget::item:selected", "color"},
     {"QListWidget::item:selected", "background"}},
    {"selected settings category",
     {"QListWidget::item:selected", "color"},
     {"#settingsCategories::item:selected", "background"}},
    {"selected history row",
     {"QListWidget::item:selected", "color"},
     {"QListWidget::item:selected", "background"}},
    {"history timeline", {"QWidget", "color"}, {"#historyTimeline", "background"}},
    {"hovered button", {"QWidget", "color"}, {"QPushButton:hover", "background"}},
    {"disabled button", {"QPushButton:disabled", "color"}, {"QWidget", "background"}},
    {"disabled sidebar button", {"QPushButton:disabled", "color"}, {"#sidebar", "background"}},
    {"menu entry", {"QWidget", "color"}, {"QMenu", "background"}},
    {"selected menu entry", {"QWidget", "color"}, {"QMenu::item:selected", "background"}},
    {"disabled menu entry", {"QMenu::item:disabled", "color"}, {"QMenu", "background"}},
    {"menu bar", {"QWidget", "color"}, {"QWidget", "background"}},
    {"selected menu bar entry",
     {"QMenuBar::item:selected, QMenuBar::item:pressed", "color"},
     {"QMenuBar::item:selected, QMenuBar::item:pressed", "background"}},
    {"tag chip",
     {"QPushButton[tagName=\"true\"]", "color"},
     {"QFrame[tagPill=\"true\"]", "background"}},
    {"hovered tag chip",
     {"QPushButton[tagName=\"true\"]:hover", "color"},
     {"QFrame[tagPill=\"true\"]", "background"}},
    {"status line", {"#status", "color"}, {"QWidget", "background"}},
    {"backlinks toggle", {"#backlinksToggle", "color"}, {"QWidget", "background"}},
    {"hovered backlinks toggle", {"#backlinksToggle:hover", "color"}, {"QWidget", "background"}},
    {"backlink title", {"QPushButton[backlinkTitle=\"true\"]", "color"}, {"QWidget", "background"}},
    {"hovered backlink title",
     {"QPushButton[backlinkTitle=\"true\"]:hover", "color"},
     {"QWidget", "background"}},
    {"backlink excerpt", {"QLabel[backlinkExcerpt=\"true\"]", "color"}, {"QWidget", "background"}},
    {"settings sidebar", {"QWidget", "color"}, {"#settingsSidebar", "background"}},
    {"settings hint", {"#settingsHint", "color"}, {"QWidget", "background"}},
    {"field", {"QWidget", "color"}, {"QComboBox, QKeySequenceEdit, QSpinBox", "background"}},
    {"selected field text",
     {"QComboBox, QKeySequenceEdit, QSpinBox", "selection-color"},
     {"QComboBox, QKeySequenceEdit, QSpinBox", "selection-background-color"}},
    {"disabled field",
     {"QComboBox:disabled, QKeySequenceEdit:disabled, QSpinBox:disabled", "color"},
     {"QComboBox, QKeySequenceEdit, QSpinBox", "background"}},
    {"file dialog field",
     {"QLineEdit, QTextEdit, QPlainTextEdit", "color"},
     {"QFileDialog QLineEdit", "background"}},
    {"disabled file dialog field",
     {"QFileDialog QLineEdit:disabled", "color"},
     {"QFileDialog QLineEdit", "background"}},
    {"combo list", {"#settingsComboList", "color"}, {"#settingsComboList", "background"}},
    {"selected combo row",
     {"#settingsComboList", "selection-color"},
     {"#settingsComboList", "selection-background-color"}},
    {"hovered shortcut field",
     {"QWidget", "color"},
     {"QKeySequenceEdit#shortcutEdit:hover, QKeySequenceEdit#shortcutEdit:focus", "background"}},
    {"tag completion", {"#tagCompletionPopup", "color"}, {"#tagCompletionPopup", "background"}},
    {"selected tag completion",
     {"#tagCompletionPopup", "selection-color"},
     {"#tagCompletionPopup", "selection-background-color"}},
    {"delete prompt",
     {"QMessageBox#destructiveDialog QLabel, QMessageBox#destructiveDialog QWidget", "color"},
     {"QMessageBox#destructiveDialog", "background"}},
    {"delete prompt button",
     {"QMessageBox#destructiveDialog QPushButton", "color"},
     {"QMessageBox#destructiveDialog QPushButton", "background"}},
    {"hovered delete prompt button",
     {"QMessageBox#destructiveDialog QPushButton", "color"},
     {"QMessageBox#destructiveDialog QPushButton:hover", "background"}},
    {"delete button",
     {"QMessageBox#destructiveDialog QPushButton", "color"},
     {"QMessageBox#destructiveDialog QPushButton#deleteConfirmButton", "background"}},
    {"hovered delete button",
     {"QMessageBox#destructiveDialog QPushButton", "color"},
     {"QMessageBox#destructiveDialog QPushButton#deleteConfirmButton:hover", "background"}},
    {"placeholder on a page", PLACEHOLDER, {"QWidget", "background"}},
    {"search placeholder", PLACEHOLDER, {"#sidebar", "background"}},
    {"placeholder in a field",
     PLACEHOLDER,
     {"QComboBox, QKeySequenceEdit, QSpinBox", "background"}},
    {"placeholder in a file dialog field", PLACEHOLDER, {"QFileDialog QLineEdit", "background"}},
    {"placeholder in a focused shortcut field",
     PLACEHOLDER,
     {"QKeySequenceEdit#shortcutEdit:hover, QKeySequenceEdit#shortcutEdit:focus", "background"}},
};

// Each part that shows a control or its state, with what it must stand out
// from (WCAG non-text contrast, 3:1).
constexpr TextState CONTROL_STATES[] = {
    {"switch off track", SWITCH_OFF, {"QWidget", "background"}},
    {"switch on track", SWITCH_ON, {"QWidget", "background"}},
    {"thumb on switch off", THUMB, SWITCH_OFF},
    {"thumb on switch on", THUMB, SWITCH_ON},
    {"switch focus frame", LINK, {"QWidget", "background"}},
    {"selected settings category marker",
     {"#settingsCategories::item:selected", "border-left"},
     {"#settingsSidebar", "background"}},
    {"field border",
     {"QComboBox, QKeySequenceEdit, QSpinBox", "border"},
     {"QWidget", "background"}},
    {"file dialog field border", {"QFileDialog QLineEdit", "border"}, {"QWidget", "background"}},
    {"search border", {"#search", "border"}, {"#sidebar", "background"}},
    {"focused shortcut field border",
     {"QKeySequenceEdit#shortcutEdit:hover, QKeySequenceEdit#shortcutEdit:focus", "border-color"},
     {"QWidget", "background"}},
};

} // namespace

// Each _data slot fills a table that QtTest runs the matching slot on once per row. Text rows must
// reach 4.5:1 and control rows 3:1.
class TestContrast : public QObject {
    Q_OBJECT
private slots:
    void text_stands_out_data();
    void text_stands_out();
    void control_states_stand_out_data();
    void control_states_stand_out();
};

namespace {

// The colour a source names in a theme; of a border, its colour part.
QColor colour_of(const QString &theme, const Source &source)
{
    // Markers are matched by text with qstrcmp, not by pointer, and before any sheet lookup.
    if (qstrcmp(source.selector, LINK.selector) == 0)
        return QColor(theme::theme_colour(theme, QString::fromLatin1(theme::LINK_COLOUR)));
    if (qstrcmp(source.selector, "token") == 0)
        return QColor(theme::theme_colour(theme, QString::fromLatin1(source.property)));
    if (qstrcmp(source.selector, "literal") == 0)
        return QColor(QString::fromLatin1(source.property));
    const QString value =
        declared(theme::stylesheet_for_theme(theme), QString::fromUtf8(source.selector),
                 QString::fromLatin1(source.property));
    // A border value puts width and style before the colour, so "1px solid gray" yields "gray",
    // and a plain colour comes back whole. A colour written with spaces, such as rgb(1, 2, 3),
    // would leave "3)" and fail the validity check.
    return QColor(value.split(u' ').last());
}

} // namespace

namespace {

// Rows carry the theme and an index rather than the struct, and check_ratio looks the index up
// again, so a _data slot and its test slot must pass the same array.
void add_rows(std::span<const TextState> states)
{
    QTest::addColumn<QString>("theme");
    QTest::addColumn<int>("state");
    for (const QString &theme : theme::theme_names()) {
        for (int i = 0; i < int(states.size()); ++i)
            QTest::addRow("%s %s", qPrintable(theme), states[i].name) << theme << i;
    }
}

// Requires the ratio to reach minimum inclusively, so exactly 4.5:1 passes the text check.
void check_ratio(std::span<const TextState> states, double minimum)
{
    QFETCH(QString, theme);
    QFETCH(int, state);
    const TextState &row = states[state];
    const QColor part = colour_of(theme, row.text);
    const QColor background = colour_of(theme, row.background);
    // These checks run before measuring, so an unknown token or an unreadable value fails on its
    // own rather than as a low ratio.
    QVERIFY(part.isValid());
    QVERIFY(background.isValid());
    const double ratio = contrast_ratio(part, background);
    // The message names both colours and the ratio to two decimals, for example "#808080 on
    // #ffffff: 3.95:1".
    QVERIFY2(ratio >= minimum, qPrintable(QStringLiteral("%1 on %2: %3:1")
                                              .arg(part.name(), background.name())
                                              .arg(ratio, 0, 'f', 2)));
}

} // namespace

void TestContrast::text_stands_out_data()
{
    add_rows(STATES);
}

void TestContrast::text_stands_out()
{
    check_ratio(STATES, 4.5);
}

void TestContrast::control_states_stand_out_data()
{
    add_rows(CONTROL_STATES);
}

void TestContrast::control_states_stand_out()
{
    check_ratio(CONTROL_STATES, 3.0);
}

// No application object is created; the colours come from theme functions and QColor alone.
QTEST_APPLESS_MAIN(TestContrast)
#include "tst_contrast.moc"
