/*
 * Tests the Data and About pages of the settings dialog, which is built through
 * testing::DialogArgs. The Data page tests check its labels and buttons from top to bottom. They
 * check that the reset button is disabled exactly when the given database path resolves to the
 * default file. They check that each Data button emits only its own request signal without closing
 * the dialog, and that paths show as plain text. Other tests check that the texts follow the
 * active translator and that the About page shows the version and a themed link. initTestCase
 * turns on QStandardPaths test mode and fixes the organisation and application names before any
 * test asks for the default database path.
 */
#include "settings/databasepath.h"
#include "settings/settingsdialog.h"
#include "support/dialogargs.h"
#include "support/tooltip.h"
#include "support/translation.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLayout>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// Each stacked page is a scroll area, and the page content is that scroll area's widget. The cast
// assumes that every stacked widget is a QScrollArea.
QWidget *page(const SettingsDialog &dialog, int index)
{
    return qobject_cast<QScrollArea *>(dialog.pages->widget(index))->widget();
}

// Searches every push button under page, however deeply nested, and returns the first whose text
// matches exactly, or nullptr.
QPushButton *button_with_text(QWidget *page, const QString &text)
{
    for (QPushButton *button : page->findChildren<QPushButton *>()) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

// The texts of a page's labels, top to bottom.
QStringList label_texts(QWidget *page)
{
    QStringList texts;
    // Only widgets placed directly in the page's top-level layout are seen. Labels inside nested
    // layouts or forms are skipped.
    for (int i = 0; i < page->layout()->count(); ++i) {
        if (auto *label = qobject_cast<QLabel *>(page->layout()->itemAt(i)->widget()))
            texts.append(label->text());
    }
    return texts;
}

// The full English warning. texts_in_spanish also uses it to show that the Spanish page displays
// something else.
const QString WARNING =
    "Close Scrivelark before allowing a cloud service to sync the database. Never open the same "
    "database on two devices at once. Removable and network drives may become unavailable while "
    "writing.";

} // namespace

class TestSettingsData : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void data_page_layout();
    void reset_button_data();
    void reset_button();
    void set_database_path();
    void request_buttons_data();
    void request_buttons();
    void path_shown_as_text();
    void texts_in_spanish();
    void about_page_data();
    void about_page();

private:
    // Keeps the English translator installed from initTestCase until the test object is destroyed,
    // so texts are compared in English unless a test installs its own.
    std::unique_ptr<testing::ScopedTranslator> _english;
    // Holds the symlink that reset_button makes. It is created once and reused by later rows,
    // since it lasts for the whole test case.
    QTemporaryDir _root;
};

void TestSettingsData::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName("Scrivelark");
    QCoreApplication::setApplicationName("Scrivelark");
    _english = std::make_unique<testing::ScopedTranslator>("en");
    QVERIFY(_root.isValid());
}

void TestSettingsData::data_page_layout()
{
    testing::DialogArgs args;
    args.database_path = "/srv/notes/archive.db";
    const auto dialog = args.make();
    // Index 5 is the Data page in the stack. Because the category list has a spacer row, the same
    // page is row 6 in the list.
    QWidget *data = page(*dialog, 5);

    // The file name and the folder of the given path appear as two separate labels.
    QCOMPARE(label_texts(data),
             (QStringList{"Data",
                          "Your notes and backups remain under your control on "
                          "this device.",
                          "Notes database", "archive.db", "/srv/notes", WARNING}));
    QCOMPARE(data->findChild<QLabel *>("brand")->text(), "Notes database");
    QCOMPARE(dialog->database_filename->textInteractionFlags(), Qt::TextSelectableByMouse);
    QCOMPARE(dialog->database_location->objectName(), "settingsHint");
    QVERIFY(dialog->database_location->wordWrap());
    QCOMPARE(dialog->database_location->textInteractionFlags(), Qt::TextSelectableByMouse);

    // Buttons top to bottom, the backup one last, after the warning.
    QStringList buttons;
    for (int i = 0; i < data->layout()->count(); ++i) {
        if (auto *button = qobject_cast<QPushButton *>(data->layout()->itemAt(i)->widget())) {
            buttons.append(button->text());
            // Each button is left aligned in its layout item rather than stretched across the
            // page.
            QCOMPARE(data->layout()->itemAt(i)->alignment(), Qt::AlignLeft);
        }
    }
    QCOMPARE(buttons, (QStringList{"Open data folder", "Change data folder…",
                                   "Reset to default location", "Back up all as Markdown…"}));
    QCOMPARE(dialog->reset_location_button->text(), "Reset to default location");
}

void TestSettingsData::reset_button_data()
{
    // "default" stands for the default database file.
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("enabled");

    QTest::newRow("the default file") << "default" << false;
    // Paths are resolved before they are compared. Dot segments, a relative path and a symlinked
    // folder all count as the default when they reach the default file.
    QTest::newRow("default through dot segments") << "default/../scrivelark.db" << false;
    QTest::newRow("relative path to the default") << "relative default" << false;
    QTest::newRow("link to the default folder") << "link/scrivelark.db" << false;
    QTest::newRow("other name beside the default") << "default/../other.db" << true;
    // A different letter case in the file name is expected to count as another file.
    QTest::newRow("other letter case") << "default/../Scrivelark.db" << true;
    QTest::newRow("elsewhere") << "/srv/notes/scrivelark.db" << true;
}

void TestSettingsData::reset_button()
{
    QFETCH(QString, path);
    QFETCH(bool, enabled);

    const QString default_path = settings::default_database_path();
    const QString default_folder = QFileInfo(default_path).path();
    QVERIFY(QDir().mkpath(default_folder));
    const QString link = _root.filePath("link");
    // The link is made only by the first row; later rows find it already in place under _root.
    if (!QFileInfo(link).isSymLink())
        QVERIFY(QFile::link(default_folder, link));

    // Turns the row's token into a real path. For "default/../other.db", mid(7) keeps
    // "/../other.db", so the path becomes the default file followed by /../other.db, which
    // resolves to other.db in the same folder.
    if (path == "default")
        path = default_path;
    else if (path.startsWith("default/"))
        path = default_path + path.mid(7);
    else if (path == "relative default")
        path = QDir::current().relativeFilePath(default_path);
    else if (path.startsWith("link/"))
        path = _root.filePath(path);

    testing::DialogArgs args;
    args.database_path = path;
    const auto dialog = args.make();
    QCOMPARE(dialog->reset_location_button->isEnabled(), enabled);
}

void TestSettingsData::set_database_path()
{
    // With no database path given, the dialog shows the default file and reset is disabled.
    const auto dialog = testing::DialogArgs().make();
    QVERIFY(!dialog->reset_location_button->isEnabled());
    QCOMPARE(dialog->database_filename->text(), "scrivelark.db");

    // Setting the same path twice must leave the same state, so the update does not depend on the
    // previous value.
    for (int repeat = 0; repeat < 2; ++repeat) {
        dialog->set_database_path("/media/usb/notes/moved.db");
        QCOMPARE(dialog->database_filename->text(), "moved.db");
        // The file name label's tooltip carries the folder.
        QCOMPARE(dialog->database_filename->toolTip(), "/media/usb/notes");
        QCOMPARE(dialog->database_location->text(), "/media/usb/notes");
        QVERIFY(dialog->reset_location_button->isEnabled());
    }

    // Returning to the default path disables reset again.
    dialog->set_database_path(settings::default_database_path());
    QCOMPARE(dialog->database_filename->text(), "scrivelark.db");
    QCOMPARE(dialog->database_location->text(),
             QFileInfo(settings::default_database_path()).path());
    QVERIFY(!dialog->reset_location_button->isEnabled());
}

void TestSettingsData::request_buttons_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("signal"); // index into the four request signals

    QTest::newRow("open") << "Open data folder" << 0;
    QTest::newRow("change") << "Change data folder…" << 1;
    QTest::newRow("reset") << "Reset to default location" << 2;
    QTest::newRow("backup") << "Back up all as Markdown…" << 3;
}

void TestSettingsData::request_buttons()
{
    QFETCH(QString, text);
    QFETCH(int, signal);

    testing::DialogArgs args;
    args.database_path = _root.filePath("elsewhere.db"); // the reset button is enabled
    const auto dialog = args.make();
    QSignalSpy open(dialog.get(), &SettingsDialog::open_data_folder_requested);
    QSignalSpy change(dialog.get(), &SettingsDialog::change_data_folder_requested);
    QSignalSpy reset(dialog.get(), &SettingsDialog::reset_data_folder_requested);
    QSignalSpy backup(dialog.get(), &SettingsDialog::markdown_backup_requested);
    QSignalSpy finished(dialog.get(), &QDialog::finished);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    // Row 6 shows the Data page before one of its buttons is clicked.
    dialog->category_list->setCurrentRow(6);

    QPushButton *button = button_with_text(page(*dialog, 5), text);
    QVERIFY(button);
    QTest::mouseClick(button, Qt::LeftButton);
    // Exactly one request signal fires, the one at the row's index; the other three stay at zero.
    const QList<qsizetype> counts{open.size(), change.size(), reset.size(), backup.size()};
    QList<qsizetype> expected{0, 0, 0, 0};
    expected[signal] = 1;
    QCOMPARE(counts, expected);
    // The buttons only send requests: the dialog stays visible and never finishes.
    QVERIFY(dialog->isVisible());
    QCOMPARE(finished.size(), 0);
}

void TestSettingsData::path_shown_as_text()
{
    testing::DialogArgs args;
    // The path holds markup and a double blank to check that both are shown exactly as written.
    args.database_path = "/tmp/<b>bold  two<b>/<img src=x>.db";
    const auto dialog = args.make();
    QCOMPARE(dialog->database_filename->textFormat(), Qt::PlainText);
    QCOMPARE(dialog->database_location->textFormat(), Qt::PlainText);
    QCOMPARE(dialog->database_filename->text(), "<img src=x>.db");
    QCOMPARE(dialog->database_location->text(), "/tmp/<b>bold  two<b>");
    // The tool tip shows the folder as written, not as markup, blanks included.
    QCOMPARE(test_support::shown_tool_tip(dialog->database_filename->toolTip()),
             "/tmp/<b>bold  two<b>");
}

void TestSettingsData::texts_in_spanish()
{
    // Spanish is installed before the dialog is built, so the dialog is constructed with Spanish
    // texts.
    testing::ScopedTranslator spanish("es");
    const auto dialog = testing::DialogArgs().make();
    QCOMPARE(dialog->windowTitle(), "Ajustes");
    const QStringList texts = label_texts(page(*dialog, 5));
    QCOMPARE(texts.value(0), "Datos");
    QCOMPARE(texts.value(2), "Base de datos de notas");
    // The warning too: no text of the page is left in English.
    QVERIFY(texts.last().startsWith(QString::fromUtf8("Cierra Scrivelark antes de permitir")));
    QVERIFY(texts.last() != WARNING);
    QVERIFY(button_with_text(page(*dialog, 5), "Abrir carpeta de datos"));
    // The About page's version line is translated as well.
    QCOMPARE(label_texts(page(*dialog, 6)).value(3), "Versión 0.1.2");
}

void TestSettingsData::about_page_data()
{
    QTest::addColumn<QString>("application_version");
    QTest::addColumn<QString>("shown");

    QTest::newRow("no application version") << ""
                                            << "Version 0.1.2";
    QTest::newRow("application version") << "2.5.0"
                                         << "Version 2.5.0";
}

void TestSettingsData::about_page()
{
    QFETCH(QString, application_version);
    QFETCH(QString, shown);

    // The application version is set only while the dialog is built and cleared right after, so
    // other rows and tests see no version. With no version set, the page shows Version 0.1.2.
    QCoreApplication::setApplicationVersion(application_version);
    const auto dialog = testing::DialogArgs().make();
    QCoreApplication::setApplicationVersion(QString());
    QWidget *about = page(*dialog, 6);

    const QStringList texts = label_texts(about);
    QCOMPARE(texts.size(), 6);
    QCOMPARE(texts.mid(0, 4),
             (QStringList{"About", "Application information.", "Scrivelark", shown}));
    // The summary is compared with the text for the translation key rather than with a literal.
    QCOMPARE(texts[4], i18n::tr("about.summary"));
    // The link takes the theme's link colour; Qt's own blue is unreadable on dark themes.
    QCOMPARE(texts[5], "Website: <a href=\"https://scrivelark.example/\" style=\"color: #8ab4f8\">"
                       "https://scrivelark.example/</a>");
    // Changing the theme updates the link colour on the existing label; the text is read again
    // after each change.
    dialog->set_theme_name("Light");
    QVERIFY(label_texts(about)[5].contains("style=\"color: #1f5fbf\""));
    dialog->set_theme_name("Dracula");
    QVERIFY(label_texts(about)[5].contains("style=\"color: #8be9fd\""));

    // Returns null for layout items that are not labels, such as spacers.
    auto label = [about](int index) {
        return qobject_cast<QLabel *>(about->layout()->itemAt(index)->widget());
    };
    QList<QLabel *> labels;
    for (int i = 0; i < about->layout()->count(); ++i) {
        if (QLabel *found = label(i))
            labels.append(found);
    }
    // Indexes count labels only. labels[2] is the application name, which uses the heading's
    // object name, and labels[3] is the version line, which uses the hint's object name.
    QCOMPARE(labels[2]->objectName(), "settingsHeading");
    QCOMPARE(labels[3]->objectName(), "settingsHint");
    QVERIFY(labels[4]->wordWrap());
    // Rich text with browser interaction and external links lets the link be clicked and opened
    // outside the dialog.
    QCOMPARE(labels[5]->textFormat(), Qt::RichText);
    QCOMPARE(labels[5]->textInteractionFlags(), Qt::TextBrowserInteraction);
    QVERIFY(labels[5]->openExternalLinks());
}

QTEST_MAIN(TestSettingsData)
#include "tst_settingsdata.moc"
