// Placeholders ("Search notes…", "Add tag…") take their colour from the
// palette, which no style sheet reaches: each theme sets it, and it follows a
// change of theme.

#include "app/mainwindow.h"
#include "editing/editor.h"
#include "editing/tageditor.h"
#include "editing/tagentry.h"
#include "presentation/theme.h"
#include "support/windowfixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QtTest>

// Checks, for each ordered pair of themes in the data table, that the search box, the title, the
// tag entry and the body editor each have a placeholder text and a palette PlaceholderText colour
// equal to theme_colour's placeholder colour for that theme. The stored "theme" setting is written
// before the window is built. apply_theme then switches to the start theme and then to the next
// one, and the colours are compared after each switch, so a field whose palette kept the previous
// theme's colour fails the second pass.
class TestPlaceholders : public WindowTest {
    Q_OBJECT
private slots:
    void placeholders_follow_the_theme_data();
    void placeholders_follow_the_theme();
};

void TestPlaceholders::placeholders_follow_the_theme_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("next");
    QTest::newRow("Dark, then Light") << "Dark"
                                      << "Light";
    QTest::newRow("Light, then Dracula") << "Light"
                                         << "Dracula";
    QTest::newRow("Dracula, then Dark") << "Dracula"
                                        << "Dark";
}

void TestPlaceholders::placeholders_follow_the_theme()
{
    QFETCH(QString, start);
    QFETCH(QString, next);
    QSettings(QStringLiteral("Scrivelark"), QStringLiteral("Scrivelark"))
        .setValue(QStringLiteral("theme"), start);
    QTemporaryDir folder;
    std::unique_ptr<NoteRepository> store = open_store(folder);
    store->create(QStringLiteral("Note"));
    MainWindow window(std::move(store));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    for (const QString &theme : {start, next}) {
        window.apply_theme(theme);
        // Lets any events posted by the theme switch be handled before the palettes are read.
        QCoreApplication::processEvents();
        const QColor expected(
            theme::theme_colour(theme, QString::fromLatin1(theme::PLACEHOLDER_COLOUR)));
        const QList<QWidget *> fields{window.search(), window.title_edit(),
                                      window.tags_edit()->entry, window.body_edit()};
        for (QWidget *field : fields) {
            // An empty placeholder would make the colour check meaningless, so each field must
            // have one.
            QVERIFY(!field->property("placeholderText").toString().isEmpty());
            QCOMPARE(field->palette().color(QPalette::PlaceholderText), expected);
        }
    }
}

QTEST_MAIN(TestPlaceholders)
#include "tst_placeholders.moc"
