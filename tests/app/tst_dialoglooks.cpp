// States that must not look alike once the theme sheet is applied: the
// delete prompt's destructive button, disabled buttons, dialog buttons that
// carry no stock icons in any theme, and the file dialog's text field, which
// shows its frame against the dialog.

#include "app/mainwindow.h"
#include "presentation/theme.h"
#include "support/featurefixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QProxyStyle>
#include <QPushButton>
#include <QStyleFactory>
#include <QtTest>

#include <functional>

namespace {

// The platform style on desktops that put stock icons on dialog buttons (a
// green tick on "Yes", a red cross on "No"); the offscreen platform does not.
class IconButtonsStyle : public QProxyStyle {
public:
    IconButtonsStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returned) const override
    {
        if (hint == SH_DialogButtonBox_ButtonsHaveIcons)
            return 1;
        return QProxyStyle::styleHint(hint, option, widget, returned);
    }
};

// The texts of dialog buttons that carry an icon.
QStringList buttons_with_icons(const QWidget &dialog)
{
    QStringList found;
    for (const QDialogButtonBox *box : dialog.findChildren<QDialogButtonBox *>()) {
        for (const QAbstractButton *button : box->buttons()) {
            if (!button->icon().isNull())
                found << button->text();
        }
    }
    return found;
}

} // namespace

class TestDialogLooks : public WindowTest {
    Q_OBJECT
private slots:
    void delete_prompt_data();
    void delete_prompt();
    void dialogs_without_stock_icons();
    void disabled_button_looks_disabled_data();
    void disabled_button_looks_disabled();
    void file_dialog_field_has_a_frame_data();
    void file_dialog_field_has_a_frame();

private:
    void prepare_test_case() override;
    std::unique_ptr<MainWindow> make_window(const QString &theme);
};

void TestDialogLooks::prepare_test_case()
{
    QApplication::setStyle(new IconButtonsStyle);
}

std::unique_ptr<MainWindow> TestDialogLooks::make_window(const QString &theme)
{
    QSettings(QStringLiteral("Scrivelark"), QStringLiteral("Scrivelark"))
        .setValue(QStringLiteral("theme"), theme);
    std::unique_ptr<NoteRepository> store = open_store(*_folder);
    store->create(QStringLiteral("Note"));
    auto window = std::make_unique<MainWindow>(std::move(store));
    window->show();
    return window;
}

void TestDialogLooks::delete_prompt_data()
{
    QTest::addColumn<QString>("theme");
    QTest::newRow("Dark") << "Dark";
    QTest::newRow("Light") << "Light";
}

void TestDialogLooks::delete_prompt()
{
    QFETCH(QString, theme);
    const auto window = make_window(theme);
    InspectingDialogs dialogs;
    dialogs.expect_destructive_question(QMessageBox::No);
    bool seen = false;
    dialogs.inspect = [&seen](QDialog &prompt) {
        QVERIFY(QTest::qWaitForWindowExposed(&prompt));
        auto *box = qobject_cast<QMessageBox *>(&prompt);
        QVERIFY(box);
        auto *remove = qobject_cast<QPushButton *>(box->button(QMessageBox::Yes));
        auto *cancel = qobject_cast<QPushButton *>(box->button(QMessageBox::No));
        QVERIFY(remove && cancel);
        // The sheet's destructive rule reaches the delete button: bold on bright red.
        QVERIFY(remove->font().bold());
        QCOMPARE(remove->palette().color(QPalette::Button).name(), "#dc2637");
        QVERIFY(!cancel->font().bold());
        QCOMPARE(cancel->palette().color(QPalette::Button).name(), "#741821");
        // No green "Yes" tick on Delete, no red "No" cross on Cancel.
        QCOMPARE(buttons_with_icons(prompt), QStringList());
        seen = true;
    };
    window->delete_current();
    QVERIFY(seen);
}

void TestDialogLooks::dialogs_without_stock_icons()
{
    const auto window = make_window(QStringLiteral("Dark"));
    QStringList found;
    InspectingDialogs dialogs;
    dialogs.expect_dialog();
    dialogs.expect_dialog();
    dialogs.inspect = [&found](QDialog &dialog) { found << buttons_with_icons(dialog); };
    window->open_settings();
    window->title_edit()->setText(QStringLiteral("Edited"));
    window->open_history();
    QCOMPARE(found.join(u'|'), QString());
}

void TestDialogLooks::disabled_button_looks_disabled_data()
{
    QTest::addColumn<QString>("theme");
    QTest::addColumn<QString>("text");
    QTest::newRow("Dark") << "Dark"
                          << "#9a9a9a";
    QTest::newRow("Dracula") << "Dracula"
                             << "#a9abbf";
    QTest::newRow("Light") << "Light"
                           << "#62625c";
}

void TestDialogLooks::disabled_button_looks_disabled()
{
    QFETCH(QString, theme);
    QFETCH(QString, text);
    const auto window = make_window(theme);
    auto *button = new QPushButton(QStringLiteral("Reset"), window.get());
    button->setEnabled(false);
    button->show();
    QCoreApplication::processEvents();
    const QPalette palette = button->palette();
    QCOMPARE(palette.color(QPalette::Disabled, QPalette::ButtonText).name(), text);
    QVERIFY(palette.color(QPalette::Disabled, QPalette::ButtonText) !=
            palette.color(QPalette::Active, QPalette::ButtonText));
}

void TestDialogLooks::file_dialog_field_has_a_frame_data()
{
    QTest::addColumn<QString>("theme");
    for (const QString &theme : theme::theme_names())
        QTest::newRow(qPrintable(theme)) << theme;
}

void TestDialogLooks::file_dialog_field_has_a_frame()
{
    QFETCH(QString, theme);
    const auto window = make_window(theme);
    // Qt's own dialog, as where the desktop offers none.
    QFileDialog dialog(window.get(), QStringLiteral("Export"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto *name = dialog.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    QVERIFY(name);
    const QImage field = name->grab().toImage();
    // The middle of the field's left edge, where its corners do not reach.
    const QColor edge = field.pixelColor(0, field.height() / 2);
    const QColor border(theme::theme_colour(theme, QStringLiteral("#7a7a7a")));
    const QColor page(theme::theme_colour(theme, QStringLiteral("#202020")));
    const auto near = [](const QColor &a, const QColor &b) {
        return qAbs(a.red() - b.red()) <= 8 && qAbs(a.green() - b.green()) <= 8 &&
               qAbs(a.blue() - b.blue()) <= 8;
    };
    QVERIFY2(near(edge, border), qPrintable(edge.name() + " is not " + border.name()));
    QVERIFY(!near(edge, page));
    // And a disabled one still shows where it is, in a colour of its own.
    name->setEnabled(false);
    const QColor disabled_edge = name->grab().toImage().pixelColor(0, field.height() / 2);
    QVERIFY2(near(disabled_edge, QColor(theme::theme_colour(theme, QStringLiteral("#444")))),
             qPrintable(disabled_edge.name()));
}

QTEST_MAIN(TestDialogLooks)
#include "tst_dialoglooks.moc"
