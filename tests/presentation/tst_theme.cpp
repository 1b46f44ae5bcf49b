/*
 * Checks the theme stylesheets from theme::stylesheet_for_theme against the base sheet
 * theme::STYLESHEET and against the per-token lookup theme::theme_colour. The helpers in the
 * anonymous namespace work on plain text. rule pulls one rule's declarations out of a sheet by its
 * exact selector. colour_literals and without_colours list or strip hexadecimal colour literals,
 * so a themed sheet can be compared with the base sheet position by position. The data-driven
 * slots cover name handling, chosen rules, the count of replaced literals, single lookups, a
 * parse-and-apply run on real widgets and the embedded arrow images each sheet names.
 */
#include "presentation/theme.h"

#include "presentation/resources.h"

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSpinBox>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// The base sheet as text; the tests expect "Dark" and the unknown names below to give back exactly
// this.
const QString SHEET = QString::fromUtf8(theme::STYLESHEET);

// The declarations of the rule with exactly this selector text, white space
// collapsed to single spaces.
QString rule(const QString &sheet, const QString &selector)
{
    // Compiled once for all calls. Any run of white space, line breaks included, becomes one
    // space, so selectors and declarations compare as single-spaced text.
    static const QRegularExpression space(QStringLiteral("\\s+"));
    QString compact = sheet;
    compact.replace(space, QStringLiteral(" "));
    // Matching from the closing brace of the rule before means the selector must be the whole
    // selector text: "} QPushButton { " matches neither "} QPushButton:hover { " nor the tail of
    // "QMessageBox#destructiveDialog QPushButton".
    const QString head = QStringLiteral("} ") + selector + QStringLiteral(" { ");
    // A leading "} " gives the first rule of the sheet the same brace before it as every later
    // rule; trimming first keeps that to one space.
    const QString padded = QStringLiteral("} ") + compact.trimmed();
    // indexOf returns the earliest match, so for a selector used twice only its first rule is
    // read.
    const qsizetype start = padded.indexOf(head);
    // An absent selector gives an empty string, which the caller's comparison then reports as a
    // mismatch.
    if (start < 0)
        return QString();
    const qsizetype body = start + head.size();
    // The body runs to the next "}". For "} QSpinBox { padding-right: 24px; }" it starts after " {
    // " and yields "padding-right: 24px;" once the trailing space is trimmed.
    return padded.mid(body, padded.indexOf(u'}', body) - body).trimmed();
}

// Every hexadecimal colour literal of a sheet, in order. Object-name selectors
// such as "#backlinksPanel" are not colours: a literal ends where the word does.
const QRegularExpression COLOUR_LITERAL(QStringLiteral("#[0-9a-f]{3,6}(?![0-9A-Za-z_-])"));

// globalMatch scans left to right, so the lists of a base and a themed sheet pair up by index
// while both hold the same number of literals. Colours inside arrow file names such as
// ":/arrows/down-#eeeeea.png" count too, since a full stop may follow a literal.
QStringList colour_literals(const QString &sheet)
{
    QStringList found;
    for (const QRegularExpressionMatch &m : COLOUR_LITERAL.globalMatch(sheet))
        found.append(m.captured());
    return found;
}

// Takes the sheet by value and removes every literal from that copy; comparing two sheets stripped
// this way checks that theming touched nothing but colours. Only lower-case hex digits match, so
// an upper-case literal would stay in place.
QString without_colours(QString sheet)
{
    return sheet.remove(COLOUR_LITERAL);
}

} // namespace

// QtTest runs each slot once per row of its "_data" slot, and runs slots without one once.
class TestTheme : public QObject {
    Q_OBJECT
private slots:
    void theme_order();
    void unknown_names_give_the_base_sheet_data();
    void unknown_names_give_the_base_sheet();
    void replaced_rules_data();
    void replaced_rules();
    void every_token_replaced_once_data();
    void every_token_replaced_once();
    void theme_colour_lookup_data();
    void theme_colour_lookup();
    void sheet_parses_and_applies_data();
    void sheet_parses_and_applies();
    void arrow_images_exist_data();
    void arrow_images_exist();
};

void TestTheme::theme_order()
{
    // The indices used below read THEME_REPLACEMENTS in this same order: 0 for Dark, 1 for
    // Dracula, 2 for Light.
    QCOMPARE(theme::theme_names(), (QStringList{"Dark", "Dracula", "Light"}));
    // Dark replaces nothing: its sheet is the base sheet itself.
    QVERIFY(theme::THEME_REPLACEMENTS[0].colours.empty());
    // Both maps list the same tokens in the same order.
    const auto dracula = theme::THEME_REPLACEMENTS[1].colours;
    const auto light = theme::THEME_REPLACEMENTS[2].colours;
    // Sizes are compared first, so the loop below never reads past the end of either map.
    QCOMPARE(dracula.size(), light.size());
    for (std::size_t i = 0; i < dracula.size(); ++i)
        QCOMPARE(QString::fromUtf8(dracula[i].token), QString::fromUtf8(light[i].token));
}

void TestTheme::unknown_names_give_the_base_sheet_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("Dark") << "Dark";
    QTest::newRow("lower case") << "dark";
    // The lookup is case-sensitive: "light" is not "Light", so it falls back to the base sheet
    // like an unknown name.
    QTest::newRow("lower-case light") << "light";
    QTest::newRow("empty") << "";
    QTest::newRow("other") << "Solarized";
}

void TestTheme::unknown_names_give_the_base_sheet()
{
    QFETCH(QString, name);
    QCOMPARE(theme::stylesheet_for_theme(name), SHEET);
}

void TestTheme::replaced_rules_data()
{
    QTest::addColumn<QString>("theme");
    QTest::addColumn<QString>("selector");
    QTest::addColumn<QString>("declarations");
    QTest::newRow("dark base") << "Dark"
                               << "QWidget"
                               << "background: #202020; color: #eeeeea; font-family: Consolas, "
                                  "monospace;";
    QTest::newRow("light base") << "Light"
                                << "QWidget"
                                << "background: #f5f5f2; color: #222222; font-family: Consolas, "
                                   "monospace;";
    // Replacement is a single pass. Some token becomes #eeeeea here, and #eeeeea is itself a token
    // (the Dark text colour, #222222 in Light), yet the result is not replaced again.
    QTest::newRow("light replacement that is a key stays") << "Light"
                                                           << "#sidebar"
                                                           << "background: #eeeeea; border: none;";
    // The expected #aaa9a2 begins with "#aaa"; substituting tokens inside longer literals, or
    // again over replaced text, would corrupt it.
    QTest::newRow("light #555 is not turned into #aaa's colour")
        << "Light"
        << "QPushButton"
        << "background: transparent; border: 1px solid #aaa9a2; border-radius: 3px; padding: "
           "5px 9px;";
    // Likewise #202020, the Dark background and a token that Light maps to #f5f5f2, appears here
    // as the output for #f1f1ed and is kept.
    QTest::newRow("light #f1f1ed becomes #202020 and stays")
        << "Light"
        << "QLineEdit, QTextEdit, QPlainTextEdit"
        << "background: transparent; border: none; color: #202020; selection-background-color: "
           "#aaa9a2; selection-color: #111111;";
    QTest::newRow("light hover") << "Light"
                                 << "QPushButton:hover"
                                 << "border-color: #555550; background: #e5e5df;";
    // The same rule holds for Dracula: the #44475a produced from #343434 stays as produced.
    QTest::newRow("dracula #343434 stays #44475a") << "Dracula"
                                                   << "#viewButton:checked"
                                                   << "color: #ffffff; background: #44475a;";
    QTest::newRow("dracula #444") << "Dracula"
                                  << "#preview"
                                  << "background: #303241; border: 1px solid #6272a4; "
                                     "border-radius: 3px; padding: 14px;";
    QTest::newRow("dracula two tokens in one rule")
        << "Dracula"
        << "#settingsComboList"
        << "background: #383a4a; color: #f8f8f2; border: none; outline: none; padding: 2px; "
           "selection-background-color: #44475a; selection-color: #f8f8f2;";
    // The reds of destructive dialogs are in neither map and reach the Light and Dracula sheets
    // unchanged; every_token_replaced_once lists the same values.
    QTest::newRow("light reds unchanged")
        << "Light"
        << "QMessageBox#destructiveDialog QPushButton#deleteConfirmButton"
        << "background: #dc2637; border-color: #ffb4bc; font-weight: 700;";
    QTest::newRow("dracula reds unchanged")
        << "Dracula"
        << "QMessageBox#destructiveDialog QPushButton"
        << "min-width: 72px; background: #741821; color: #fff7f7; border: 1px solid #f3a6ad;";
    QTest::newRow("light selected text dark") << "Light"
                                              << "QListWidget::item:selected"
                                              << "background: #d8d8d2; color: #111111;";
    // Arrow images are named by colour. Dark's down arrow uses its text colour #eeeeea, and in
    // Light that literal becomes #222222, so the sheet names a different image file.
    QTest::newRow("dark arrow") << "Dark"
                                << "QComboBox::down-arrow"
                                << "image: url(\":/arrows/down-#eeeeea.png\"); width: 8px; height: "
                                   "8px;";
    QTest::newRow("light arrow") << "Light"
                                 << "QComboBox::down-arrow"
                                 << "image: url(\":/arrows/down-#222222.png\"); width: 8px; "
                                    "height: 8px;";
    QTest::newRow("dracula disabled arrow") << "Dracula"
                                            << "QSpinBox::up-arrow:disabled, QSpinBox::up-arrow:off"
                                            << "image: url(\":/arrows/up-#a9abbf.png\");";
    // A rule with no colour in it comes through word for word.
    QTest::newRow("later rule keeps its place") << "Light"
                                                << "QSpinBox"
                                                << "padding-right: 24px;";
}

void TestTheme::replaced_rules()
{
    QFETCH(QString, theme);
    QFETCH(QString, selector);
    QFETCH(QString, declarations);
    QCOMPARE(rule(theme::stylesheet_for_theme(theme), selector), declarations);
}

void TestTheme::every_token_replaced_once_data()
{
    // replaced counts literal occurrences whose colour differs after theming, not distinct tokens;
    // a colour used twice counts twice.
    QTest::addColumn<QString>("theme");
    QTest::addColumn<int>("replaced");
    // Dracula keeps "#ffffff" (selected and hovered text) as it is.
    QTest::newRow("Dracula") << "Dracula" << 79;
    QTest::newRow("Light") << "Light" << 89;
}

void TestTheme::every_token_replaced_once()
{
    QFETCH(QString, theme);
    QFETCH(int, replaced);
    const QStringList before = colour_literals(SHEET);
    const QStringList after = colour_literals(theme::stylesheet_for_theme(theme));
    // Equal counts are what let before[i] and after[i] be paired by position below.
    QCOMPARE(after.size(), before.size());

    // These are colours no theme maps. An unchanged literal must be one of these or #ffffff, so a
    // token left out of a map fails here and names itself in the message.
    const QStringList reds{"#5f1118", "#741821", "#8f1d28", "#dc2637",
                           "#c42133", "#f3a6ad", "#ffb4bc", "#fff7f7"};
    int changed = 0;
    for (qsizetype i = 0; i < before.size(); ++i) {
        // The sheet and the single-colour lookup must agree for every literal, in order.
        const QString expected = theme::theme_colour(theme, before[i]);
        QCOMPARE(after[i], expected);
        if (expected != before[i])
            ++changed;
        else
            QVERIFY2(reds.contains(before[i]) || before[i] == u"#ffffff", qPrintable(before[i]));
    }
    QCOMPARE(changed, replaced);
    // Nothing else of the sheet changes.
    QCOMPARE(without_colours(theme::stylesheet_for_theme(theme)), without_colours(SHEET));
}

void TestTheme::theme_colour_lookup_data()
{
    QTest::addColumn<QString>("theme");
    QTest::addColumn<QString>("token");
    QTest::addColumn<QString>("colour");
    // Dark has an empty map, so a token comes back as given.
    QTest::newRow("dark track") << "Dark"
                                << "#555"
                                << "#555";
    QTest::newRow("dracula track") << "Dracula"
                                   << "#555"
                                   << "#6272a4";
    QTest::newRow("dracula unchecked") << "Dracula"
                                       << "#2c2c2c"
                                       << "#383a4a";
    QTest::newRow("light track") << "Light"
                                 << "#555"
                                 << "#aaa9a2";
    QTest::newRow("light unchecked") << "Light"
                                     << "#2c2c2c"
                                     << "#e5e5df";
    // An unknown theme or an unknown token returns the token unchanged, the same fall-through
    // stylesheet_for_theme shows for unknown names.
    QTest::newRow("unknown theme") << "Sepia"
                                   << "#555"
                                   << "#555";
    QTest::newRow("unknown token") << "Light"
                                   << "#0000ff"
                                   << "#0000ff";
    // The link colour differs in each of the three themes.
    QTest::newRow("dark link") << "Dark" << theme::LINK_COLOUR << "#8ab4f8";
    QTest::newRow("dracula link") << "Dracula" << theme::LINK_COLOUR << "#8be9fd";
    QTest::newRow("light link") << "Light" << theme::LINK_COLOUR << "#1f5fbf";
}

void TestTheme::theme_colour_lookup()
{
    QFETCH(QString, theme);
    QFETCH(QString, token);
    QFETCH(QString, colour);
    QCOMPARE(theme::theme_colour(theme, token), colour);
}

void TestTheme::sheet_parses_and_applies_data()
{
    QTest::addColumn<QString>("theme");
    // The text colour the sheet gives the label named "status", as read back from its palette.
    QTest::addColumn<QString>("status_colour");
    QTest::newRow("Dark") << "Dark"
                          << "#8a8a8a";
    QTest::newRow("Dracula") << "Dracula"
                             << "#8be9fd";
    QTest::newRow("Light") << "Light"
                           << "#666660";
}

void TestTheme::sheet_parses_and_applies()
{
    QFETCH(QString, theme);
    QFETCH(QString, status_colour);
    // Qt reports a sheet it cannot parse only as a warning and carries on; this turns that warning
    // into a failure.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("Could not parse")));

    // Widgets of the kinds and names the sheet's selectors refer to, plus a tagPill property and a
    // tool button with a menu, so the rules meant for them are put to use.
    QMainWindow window;
    auto *central = new QWidget(&window);
    auto *layout = new QVBoxLayout(central);
    auto *status = new QLabel(QStringLiteral("status"));
    status->setObjectName(QStringLiteral("status"));
    layout->addWidget(status);
    auto *pill = new QFrame;
    pill->setProperty("tagPill", true);
    layout->addWidget(pill);
    auto *actions = new QToolButton;
    actions->setObjectName(QStringLiteral("noteActionsButton"));
    actions->setMenu(new QMenu(actions));
    layout->addWidget(actions);
    layout->addWidget(new QLineEdit);
    layout->addWidget(new QTextEdit);
    layout->addWidget(new QListWidget);
    layout->addWidget(new QPushButton(QStringLiteral("button")));
    layout->addWidget(new QComboBox);
    layout->addWidget(new QSpinBox);
    layout->addWidget(new QScrollBar(Qt::Vertical));
    window.setCentralWidget(central);
    window.setStyleSheet(theme::stylesheet_for_theme(theme));
    window.show();
    // Waiting for the window to appear makes sure the sheet has been applied before the palette is
    // read.
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // QColor::name gives lower-case #rrggbb, the form the data column uses.
    QCOMPARE(status->palette().color(QPalette::WindowText).name(), status_colour);
}

void TestTheme::arrow_images_exist_data()
{
    QTest::addColumn<QString>("theme");
    // One row per theme name, so a newly listed theme is checked without touching this test.
    for (const QString &name : theme::theme_names())
        QTest::newRow(qPrintable(name)) << name;
}

// Each theme's colour map renames the arrow images with their colour: every
// image its sheet names must be embedded, or the control shows no arrow.
void TestTheme::arrow_images_exist()
{
    QFETCH(QString, theme);
    // The sheet's url() paths point into embedded resources, which must be registered before
    // QImage can open them.
    resources::register_resources();
    // Captures the path between the quotes of url("...").
    static const QRegularExpression url(QStringLiteral("url\\(\"([^\"]+)\"\\)"));
    QStringList images;
    for (const QRegularExpressionMatch &m : url.globalMatch(theme::stylesheet_for_theme(theme)))
        images.append(m.captured(1));
    // Each themed sheet holds six url() references; a rule gained or lost changes this count.
    QCOMPARE(images.size(), 6);
    for (const QString &path : images) {
        const QImage image(path);
        // A path with no embedded file loads as a null image; the path is printed on failure.
        QVERIFY2(!image.isNull(), qPrintable(path));
        QCOMPARE(image.size(), QSize(16, 16));
    }
}

QTEST_MAIN(TestTheme)
#include "tst_theme.moc"
