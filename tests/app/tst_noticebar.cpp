// The notice bar tells without taking the keys: words typed while it shows
// reach the field they were typed in, and its action runs once.

#include "app/noticebar.h"
#include "support/typekey.h"
#include "support/windowfixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

class TestNoticeBar : public WindowTest {
    Q_OBJECT
private slots:
    void typing_goes_past_the_bar();
    void action_runs_once_and_hides();
    void text_is_plain();
};

void TestNoticeBar::typing_goes_past_the_bar()
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *bar = new NoticeBar;
    auto *field = new QLineEdit;
    layout->addWidget(bar);
    layout->addWidget(field);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    field->setFocus();
    QVERIFY(QTest::qWaitForWindowActive(&window));

    test_support::type_key(QStringLiteral("a"));
    bar->show_notice(QStringLiteral("Kept as a copy"), QStringLiteral("Open"), [] {});
    QVERIFY(!bar->isHidden());
    test_support::type_key(QStringLiteral("b"));
    test_support::type_key(QStringLiteral("Tab"));
    test_support::type_key(QStringLiteral("c"));
    // Tab found nothing else to focus: the bar's buttons take no focus.
    QCOMPARE(QApplication::focusWidget(), field);
    QCOMPARE(field->text(), QStringLiteral("abc"));
    const QList<QWidget *> parts = bar->findChildren<QWidget *>();
    for (QWidget *part : parts)
        QCOMPARE(part->focusPolicy(), Qt::NoFocus);
}

void TestNoticeBar::action_runs_once_and_hides()
{
    NoticeBar bar;
    int runs = 0;
    bar.show_notice(QStringLiteral("Kept"), QStringLiteral("Open"), [&runs] { ++runs; });
    QVERIFY(!bar.action_button()->isHidden());
    bar.action_button()->click();
    QCOMPARE(runs, 1);
    QVERIFY(bar.isHidden());
    bar.action_button()->click();
    QCOMPARE(runs, 1);

    // Without an action only the text and the close button show.
    bar.show_notice(QStringLiteral("Told"));
    QVERIFY(!bar.isHidden());
    QVERIFY(bar.action_button()->isHidden());
    bar.findChild<QToolButton *>(QStringLiteral("noticeClose"))->click();
    QVERIFY(bar.isHidden());
}

void TestNoticeBar::text_is_plain()
{
    NoticeBar bar;
    const QString title = QStringLiteral("<img src=x> & <b>copy</b>");
    bar.show_notice(title);
    QCOMPARE(bar.text(), title);
    QCOMPARE(bar.findChild<QLabel *>(QStringLiteral("noticeText"))->textFormat(), Qt::PlainText);
}

QTEST_MAIN(TestNoticeBar)
#include "tst_noticebar.moc"
