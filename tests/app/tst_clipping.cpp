// Nothing is clipped at the default window size, in English and Spanish: the
// main window and every page of the settings dialog are laid out with the
// fonts a fresh machine has (tools/debian-packages.txt), and each label,
// button and choice must fit the room it is given.

#include "app/mainwindow.h"
#include "app/notelistview.h"
#include "editing/editor.h"
#include "presentation/i18n.h"
#include "presentation/resources.h"
#include "settings/settingsdialog.h"
#include "support/featurefixture.h"
#include "support/tooltip.h"
#include "support/typekey.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFormLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QTextDocument>
#include <QtTest>

#include <cstdlib>
#include <functional>

namespace {

// The UI font a desktop without settings of its own gives (Qt's generic
// Unix theme): 9 points.
constexpr int DEFAULT_POINT_SIZE = 9;

// Makes Qt see only the font files that the package list installs, whatever
// else this machine has: DejaVu (fonts-dejavu-core) and JetBrains Mono.
class PackagedFontsOnly {
public:
    // Links the DejaVu files and every .ttf from the JetBrains Mono folder into a temporary
    // folder. It then writes a fontconfig file naming only that folder and points FONTCONFIG_FILE
    // at it. main builds this before QApplication, so the variable is set before any font is
    // loaded.
    PackagedFontsOnly()
    {
        const QDir folder(_folder.path());
        const QStringList dejavu{"DejaVuSans.ttf",     "DejaVuSans-Bold.ttf",
                                 "DejaVuSansMono.ttf", "DejaVuSansMono-Bold.ttf",
                                 "DejaVuSerif.ttf",    "DejaVuSerif-Bold.ttf"};
        // A file missing from this machine only leaves a dangling link; no error is checked.
        for (const QString &name : dejavu)
            QFile::link(QStringLiteral("/usr/share/fonts/truetype/dejavu/") + name,
                        folder.filePath(name));
        const QDir jetbrains(QStringLiteral("/usr/share/fonts/truetype/jetbrains-mono"));
        for (const QString &name : jetbrains.entryList({QStringLiteral("*.ttf")}))
            QFile::link(jetbrains.filePath(name), folder.filePath(name));

        QFile config(folder.filePath(QStringLiteral("fonts.conf")));
        // If the file cannot be written, FONTCONFIG_FILE is not set and the machine's usual font
        // setup stays in effect.
        if (config.open(QIODevice::WriteOnly)) {
            // The dir element lists only the linked fonts. The include keeps the system's rule
            // snippets, and ignore_missing lets a machine without that folder pass.
            config.write(
                QStringLiteral("<?xml version=\"1.0\"?>\n"
                               "<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
                               "<fontconfig><dir>%1</dir><cachedir>%1/cache</cachedir>"
                               "<include ignore_missing=\"yes\">/etc/fonts/conf.d</include>"
                               "</fontconfig>\n")
                    .arg(folder.path())
                    .toUtf8());
            config.close();
            qputenv("FONTCONFIG_FILE", config.fileName().toLocal8Bit());
        }
    }

private:
    // QTemporaryDir removes the folder and its links when destroyed. main keeps the object alive
    // for the whole run.
    QTemporaryDir _folder;
};

// Removes mnemonic markers the way a button shows its text. For example, "Save && &Quit" becomes
// "Save \x01 &Quit", then "Save \x01 Quit", then "Save & Quit".
QString without_mnemonics(QString text)
{
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(u'&');
    text.replace(QStringLiteral("\x01"), QStringLiteral("&"));
    return text;
}

QString shown_text(const QLabel *label)
{
    // A rich label is measured by its plain text, so tags and entities do not count toward its
    // width.
    const bool rich = label->textFormat() == Qt::RichText ||
                      (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
    if (!rich)
        return label->text();
    QTextDocument document;
    document.setHtml(label->text());
    return document.toPlainText();
}

// Whether a part of widget lies outside what its containers show (a field
// wider than the page that scrolls it, say).
bool cut_off(const QWidget *widget)
{
    // Compares the bounding rect of the visible region with the whole widget rect: any part hidden
    // by a parent or scroll area fails.
    return !widget->visibleRegion().boundingRect().contains(widget->rect());
}

// A description of each visible label, button and choice under root whose
// text does not fit its room, or that its container cuts off.
QStringList clipped(QWidget *root)
{
    QStringList found;
    // First pass: any label, button or combo with text whose container hides part of it.
    for (QWidget *widget : root->findChildren<QWidget *>()) {
        const bool shows_text = qobject_cast<QLabel *>(widget) ||
                                qobject_cast<QAbstractButton *>(widget) ||
                                qobject_cast<QComboBox *>(widget);
        // A label or button has a text property and a combo a currentText one; each widget yields
        // whichever it has.
        const QString text =
            widget->property("text").toString() + widget->property("currentText").toString();
        if (shows_text && !text.isEmpty() && widget->isVisible() && cut_off(widget))
            found << QStringLiteral("%1 \"%2\" is cut off")
                         .arg(QString::fromLatin1(widget->metaObject()->className()), text);
    }
    for (QLabel *label : root->findChildren<QLabel *>()) {
        const QString text = shown_text(label);
        if (!label->isVisible() || text.isEmpty())
            continue;
        const QFontMetrics metrics = label->fontMetrics();
        const int margin = label->margin();
        // The room is the contents rect with the margin taken off each side.
        const QRect room = label->contentsRect().adjusted(margin, margin, -margin, -margin);
        QRect needed;
        // A wrapping label must fit its text in the room's width and height. A plain label is
        // measured on one line, in a rect large enough never to limit it.
        if (label->wordWrap())
            needed = metrics.boundingRect(room, Qt::TextWordWrap | label->alignment(), text);
        else
            needed = metrics.boundingRect(QRect(0, 0, 100000, 100000), 0, text);
        if (needed.width() > room.width() || needed.height() > room.height())
            found << QStringLiteral("label \"%1\": needs %2x%3, has %4x%5")
                         .arg(text)
                         .arg(needed.width())
                         .arg(needed.height())
                         .arg(room.width())
                         .arg(room.height());
    }
    for (QAbstractButton *button : root->findChildren<QAbstractButton *>()) {
        const QString text = without_mnemonics(button->text());
        if (!button->isVisible() || text.isEmpty())
            continue;
        // For push buttons, the room is the style's contents rect, minus the icon and a gap when
        // there is one.
        QRect room = button->contentsRect();
        if (auto *push = qobject_cast<QPushButton *>(button)) {
            QStyleOptionButton option;
            option.initFrom(push);
            option.text = push->text();
            option.icon = push->icon();
            option.iconSize = push->iconSize();
            room = push->style()->subElementRect(QStyle::SE_PushButtonContents, &option, push);
            if (!push->icon().isNull())
                room.setWidth(room.width() - push->iconSize().width() - 4);
        }
        // Measured without mnemonic markers, since those are not drawn.
        const int needed = button->fontMetrics().horizontalAdvance(text);
        if (needed > room.width())
            found << QStringLiteral("button \"%1\": needs %2, has %3")
                         .arg(text)
                         .arg(needed)
                         .arg(room.width());
    }
    for (QComboBox *combo : root->findChildren<QComboBox *>()) {
        if (!combo->isVisible())
            continue;
        QStyleOptionComboBox option;
        option.initFrom(combo);
        option.editable = combo->isEditable();
        const QRect room = combo->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                          QStyle::SC_ComboBoxEditField, combo);
        // Every item must fit the edit field, not just the current one, since any can be chosen.
        for (int i = 0; i < combo->count(); ++i) {
            const int needed = combo->fontMetrics().horizontalAdvance(combo->itemText(i));
            if (needed > room.width())
                found << QStringLiteral("choice \"%1\": needs %2, has %3")
                             .arg(combo->itemText(i))
                             .arg(needed)
                             .arg(room.width());
        }
    }
    for (QListView *list : root->findChildren<QListView *>()) {
        if (!list->isVisible())
            continue;
        // A sideways scroll bar means some row is wider than the list.
        if (list->horizontalScrollBar()->isVisible())
            found << QStringLiteral("list \"%1\" scrolls sideways").arg(list->objectName());
        // The note list elides its titles on purpose; the other lists'
        // rows (categories, revisions) must show whole.
        if (qobject_cast<NoteListView *>(list))
            continue;
        const QAbstractItemModel *model = list->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            const QModelIndex index = model->index(row, 0);
            // A row wider than the viewport would be cut at its right edge.
            if (list->visualRect(index).width() > list->viewport()->width())
                found << QStringLiteral("row \"%1\": needs %2, has %3")
                             .arg(index.data().toString())
                             .arg(list->visualRect(index).width())
                             .arg(list->viewport()->width());
        }
    }
    return found;
}

// Shows each page of the settings dialog in turn and calls look with its
// category name and the page.
void for_each_settings_page(QDialog &dialog,
                            const std::function<void(const QString &, QWidget *)> &look)
{
    // The category list is found by object name, the stack by type; both must exist.
    auto *categories = dialog.findChild<QListWidget *>(QStringLiteral("settingsCategories"));
    auto *pages = dialog.findChild<QStackedWidget *>();
    for (int row = 0; row < categories->count(); ++row) {
        // Disabled categories have no page to show, so they are skipped.
        if (!(categories->item(row)->flags() & Qt::ItemIsEnabled))
            continue;
        categories->setCurrentRow(row);
        // Lets the dialog react to the row change and lay out the page before look measures it.
        QCoreApplication::processEvents();
        look(categories->item(row)->text(), pages->currentWidget());
    }
}

} // namespace

// Each test builds a MainWindow at its default size, with a 9-point application font and a chosen
// interface language, and gathers every fault into one failure message.
class TestClipping : public WindowTest {
    Q_OBJECT
private slots:
    void nothing_clipped_data();
    void nothing_clipped();
    void settings_pages_line_up_data();
    void settings_pages_line_up();
    void status_line_fits_data();
    void status_line_fits();

private:
    void prepare_test_case() override;
};

void TestClipping::prepare_test_case()
{
    resources::register_resources();
    // Sets the size a desktop without settings of its own gives, so the test does not depend on
    // the machine running it.
    QFont font = QApplication::font();
    font.setPointSize(DEFAULT_POINT_SIZE);
    QApplication::setFont(font);
}

void TestClipping::nothing_clipped_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("theme");
    // Four rows: each language with each theme.
    for (const char *language : {"en", "es"}) {
        for (const char *theme : {"Dark", "Light"})
            QTest::addRow("%s %s", language, theme) << language << theme;
    }
}

void TestClipping::nothing_clipped()
{
    QFETCH(QString, language);
    QFETCH(QString, theme);
    i18n::DictionaryTranslator translator(language);
    QCoreApplication::installTranslator(&translator);
    // The guard removes the translator when the test returns, including when a QVERIFY or QCOMPARE
    // returns early.
    const auto remove = qScopeGuard([&] { QCoreApplication::removeTranslator(&translator); });
    // The theme is written before the window is built.
    QSettings(QStringLiteral("Scrivelark"), QStringLiteral("Scrivelark"))
        .setValue(QStringLiteral("theme"), theme);

    QTemporaryDir folder;
    std::unique_ptr<NoteRepository> store = open_store(folder);
    // A title longer than the note list is wide. The list elides it, which is why NoteListView
    // rows are exempt in clipped.
    store->create(QStringLiteral("A title far longer than the note list is wide, as pasted "
                                 "from a long document heading"));
    MainWindow window(std::move(store));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The checks hold only at the default size, so a different one fails before any measuring.
    QCOMPARE(window.size(), QSize(760, 500));
    QCoreApplication::processEvents();

    QStringList found = clipped(&window);

    InspectingDialogs dialogs;
    // Two dialogs are expected, one from open_settings and one from open_history. inspect is
    // swapped between them.
    dialogs.expect_dialog();
    dialogs.expect_dialog();
    dialogs.inspect = [&found](QDialog &dialog) {
        // Page faults are prefixed with the category's name, so the message says where each lies.
        for_each_settings_page(dialog, [&found](const QString &name, QWidget *page) {
            for (const QString &fault : clipped(page))
                found << name + QStringLiteral(": ") + fault;
        });
        // The buttons and the category list are outside the pages, so they are checked once.
        found << clipped(dialog.findChild<QDialogButtonBox *>());
        found << clipped(dialog.findChild<QListWidget *>(QStringLiteral("settingsCategories")));
    };
    window.open_settings();

    // The history of the open note: its rows hold the longest reasons.
    window.title_edit()->setText(QStringLiteral("Edited"));
    dialogs.inspect = [&found](QDialog &dialog) { found << clipped(&dialog); };
    window.open_history();

    // Every fault found in the window and in both dialogs is listed in one message.
    QVERIFY2(found.isEmpty(), qPrintable(found.join(u'\n')));
}

void TestClipping::settings_pages_line_up_data()
{
    QTest::addColumn<QString>("language");
    QTest::newRow("en") << "en";
    QTest::newRow("es") << "es";
}

// Every page of the settings dialog starts its controls at one x, after
// labels of one line each, and shows every button without scrolling.
void TestClipping::settings_pages_line_up()
{
    QFETCH(QString, language);
    i18n::DictionaryTranslator translator(language);
    QCoreApplication::installTranslator(&translator);
    const auto remove = qScopeGuard([&] { QCoreApplication::removeTranslator(&translator); });

    QTemporaryDir folder;
    MainWindow window(open_store(folder));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QStringList found;
    // Maps each field's x, in dialog coordinates, to the pages where a field starts there. A
    // single key means every page lines up.
    QHash<int, QStringList> field_columns;
    InspectingDialogs dialogs;
    dialogs.expect_dialog();
    dialogs.inspect = [&](QDialog &dialog) {
        for_each_settings_page(dialog, [&](const QString &page, QWidget *shown) {
            // Each page is taken to be a scroll area, and its inner widget is searched for forms.
            auto *area = qobject_cast<QScrollArea *>(shown);
            for (QFormLayout *form : area->widget()->findChildren<QFormLayout *>()) {
                for (int i = 0; i < form->rowCount(); ++i) {
                    auto *label =
                        qobject_cast<QLabel *>(form->itemAt(i, QFormLayout::LabelRole)->widget());
                    QWidget *field = form->itemAt(i, QFormLayout::FieldRole)->widget();
                    // Rows with no label or no field, such as a spanning widget, have no column to
                    // compare.
                    if (!label || !field)
                        continue;
                    // A label wider than its contents rect would wrap onto a second line.
                    const int needed = label->fontMetrics().horizontalAdvance(label->text());
                    if (needed > label->contentsRect().width())
                        found << QStringLiteral("%1: label \"%2\" needs two lines (%3 > %4)")
                                     .arg(page, label->text())
                                     .arg(needed)
                                     .arg(label->contentsRect().width());
                    field_columns[field->mapTo(&dialog, QPoint(0, 0)).x()] << page;
                }
            }
            for (QAbstractButton *button : area->widget()->findChildren<QAbstractButton *>()) {
                // A button its scroll area cuts off can only be reached by scrolling.
                if (button->isVisible() && !button->text().isEmpty() && cut_off(button))
                    found << QStringLiteral("%1: button \"%2\" needs scrolling")
                                 .arg(page, without_mnemonics(button->text()));
            }
        });
    };
    window.open_settings();

    // Each x is listed with its pages, showing which pages stand apart.
    if (field_columns.size() != 1) {
        for (auto it = field_columns.cbegin(); it != field_columns.cend(); ++it)
            found << QStringLiteral("controls at x %1 on %2")
                         .arg(it.key())
                         .arg(it.value().join(", "));
    }
    QVERIFY2(found.isEmpty(), qPrintable(found.join(u'\n')));
}

void TestClipping::status_line_fits_data()
{
    QTest::addColumn<QString>("language");
    // The text a refused save must show, in the row's language.
    QTest::addColumn<QString>("expected_failure");
    QTest::newRow("en") << "en"
                        << "3 words · 1 min · Not saved: the library is read-only";
    QTest::newRow("es") << "es"
                        << "3 palabras · 1 min · No guardado: la biblioteca es de solo lectura";
}

// Every status text is in the interface language, and at the default size
// each one either fits the status line or ends in "…" with the whole text in
// its tool tip; none runs into the backlinks heading beside it or past the
// window's edge.
void TestClipping::status_line_fits()
{
    QFETCH(QString, language);
    QFETCH(QString, expected_failure);
    i18n::DictionaryTranslator translator(language);
    QCoreApplication::installTranslator(&translator);
    const auto remove = qScopeGuard([&] { QCoreApplication::removeTranslator(&translator); });

    QTemporaryDir folder;
    std::unique_ptr<NoteRepository> store = open_store(folder);
    // Target has three words, and Source links to it, so the backlinks heading appears beside the
    // status line.
    const qint64 target =
        store->create_with(QStringLiteral("Target"), QString(), QStringLiteral("three words here"))
            .id();
    store->create_with(QStringLiteral("Source"), QString(), QStringLiteral("see [[Target]]"));
    QSettings().setValue(QStringLiteral("notes/last_active_id"), target);
    MainWindow window(std::move(store));
    window.show();
    // The window must be active, because keys are typed into it later.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QCOMPARE(window.size(), QSize(760, 500));
    QCOMPARE(window.current_note_id(), target);
    // The heading shows once the lookup ends; the overlap check needs it in place.
    QTRY_VERIFY(!window.backlinks_toggle()->isHidden());

    QStringList found;
    const auto look = [&window, &found](const QString &state) {
        QCoreApplication::processEvents();
        QLabel *status = window.status();
        const QString text = status->text();
        const QRect room = status->contentsRect();
        // A status wider than its room passes only if its tool tip shows the whole text.
        if (status->fontMetrics().horizontalAdvance(text) > room.width() &&
            test_support::shown_tool_tip(status->toolTip()) != text)
            found << QStringLiteral("%1: \"%2\" is cut, and its tool tip is \"%3\"")
                         .arg(state, text, status->toolTip());
        if (cut_off(status))
            found << QStringLiteral("%1: \"%2\" runs past the window").arg(state, text);
        // The heading and the status line, both in window coordinates, must not overlap.
        const QRect toggle(window.backlinks_toggle()->mapTo(&window, QPoint(0, 0)),
                           window.backlinks_toggle()->size());
        const QRect line(status->mapTo(&window, QPoint(0, 0)), status->size());
        if (toggle.intersects(line))
            found << QStringLiteral("%1: \"%2\" runs into \"%3\"")
                         .arg(state, text, window.backlinks_toggle()->text());
    };

    look(QStringLiteral("saved"));
    window.update_note_metrics(QStringLiteral("status.saving"));
    look(QStringLiteral("saving"));
    window.update_note_metrics(QStringLiteral("status.exported"));
    look(QStringLiteral("exported"));
    window.update_note_metrics(QStringLiteral("status.read_only"));
    look(QStringLiteral("read-only"));
    // A link to a title no note has; the status this leaves must fit as well.
    window.open_note_link(QStringLiteral("A title far longer than the status line is wide, as "
                                         "pasted from a long document heading"));
    look(QStringLiteral("link not found"));
    // Each save failure reason, translated, is set into the failed-save status in turn.
    for (const char *reason : {"read_only", "disk_full", "busy", "not_written", "unexpected"}) {
        window.update_note_metrics(
            QStringLiteral("status.save_failed"),
            {{QStringLiteral("error"),
              i18n::tr(QStringLiteral("failure.reason.") + QLatin1String(reason))}});
        look(QLatin1String(reason));
    }

    // A save the library refuses says why in the interface language.
    set_read_only(window.repository(), true);
    QTest::mouseClick(window.body_edit()->viewport(), Qt::LeftButton);
    test_support::type_key(QStringLiteral("Ctrl+End"));
    test_support::type_key(QStringLiteral("!"));
    test_support::type_key(QStringLiteral("Ctrl+S"));
    QCOMPARE(window.status()->text(), expected_failure);
    look(QStringLiteral("refused save"));
    // Read-only is switched back off before the faults are checked.
    set_read_only(window.repository(), false);

    QVERIFY2(found.isEmpty(), qPrintable(found.join(u'\n')));
}

int main(int argc, char **argv)
{
    // Created before QApplication, so FONTCONFIG_FILE is already set when the application starts.
    PackagedFontsOnly fonts;
    QApplication app(argc, argv);
    TestClipping test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_clipping.moc"
