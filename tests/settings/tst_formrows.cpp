/*
 * Checks the helpers that build rows of a settings form. A control comes back as the same pointer
 * with its height fixed at 32 pixels. A label gets a fixed size, plain text, left and vertically
 * centred alignment and word wrap. A form layout gets its spacings and a growth policy. In the
 * data rows a value of 0 means the helper is called without its optional argument.
 */
#include "settings/formrows.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QtTest>

#include <memory>

using namespace settings;

class TestFormRows : public QObject {
    Q_OBJECT
private slots:
    void control_gets_row_height();
    void label_data();
    void label();
    void form_data();
    void form();
};

void TestFormRows::control_gets_row_height()
{
    QComboBox combo;
    // The helper returns the pointer it was given, so it can wrap a control inline. Equal minimum
    // and maximum heights pin the control to 32.
    QComboBox *returned = _settings_control(&combo);
    QCOMPARE(returned, &combo);
    QCOMPARE(combo.minimumHeight(), 32);
    QCOMPARE(combo.maximumHeight(), 32);
}

void TestFormRows::label_data()
{
    QTest::addColumn<int>("width"); // 0: the default
    QTest::addColumn<QSize>("size");
    QTest::newRow("default width") << 0 << QSize(262, 32);
    QTest::newRow("keymap width") << 175 << QSize(175, 32);
}

void TestFormRows::label()
{
    QFETCH(int, width);
    QFETCH(QSize, size);
    // A width of 0 picks the one-argument overload, so the first row checks the default width of
    // 262 without passing it. The test owns the returned label through unique_ptr.
    std::unique_ptr<QLabel> label(width ? _settings_label("<b>Theme</b>", width)
                                        : _settings_label("<b>Theme</b>"));
    QCOMPARE(label->text(), "<b>Theme</b>");
    // Markup in the text must stay literal: as plain text, the bold tags show exactly as typed.
    QCOMPARE(label->textFormat(), Qt::PlainText);
    QCOMPARE(label->minimumSize(), size);
    QCOMPARE(label->maximumSize(), size);
    QCOMPARE(label->alignment(), Qt::AlignLeft | Qt::AlignVCenter);
    QVERIFY(label->wordWrap());
}

void TestFormRows::form_data()
{
    QTest::addColumn<int>("spacing"); // 0: the default
    QTest::addColumn<int>("vertical");
    QTest::newRow("default spacing") << 0 << 12;
    QTest::newRow("wider spacing") << 14 << 14;
}

void TestFormRows::form()
{
    QFETCH(int, spacing);
    QFETCH(int, vertical);
    // Only the vertical spacing follows the argument. The horizontal spacing stays at 12 in both
    // rows, and 12 is also the default vertical spacing.
    std::unique_ptr<QFormLayout> form(spacing ? _settings_form(spacing) : _settings_form());
    QCOMPARE(form->verticalSpacing(), vertical);
    QCOMPARE(form->horizontalSpacing(), 12);
    QCOMPARE(form->fieldGrowthPolicy(), QFormLayout::AllNonFixedFieldsGrow);
}

QTEST_MAIN(TestFormRows)
#include "tst_formrows.moc"
