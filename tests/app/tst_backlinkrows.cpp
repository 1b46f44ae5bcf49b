// The backlinks panel builds its rows as they come into view.

#include "app/backlinkrows.h"
#include "app/fittingscrollarea.h"

#include <QLabel>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

namespace {

// Ids run from 1 to count, so row i is expected to read "Note i+1".
QList<qint64> linking_notes(int count)
{
    QList<qint64> ids;
    for (int i = 1; i <= count; ++i)
        ids.append(i);
    return ids;
}

// The scroll area is capped at 180 pixels, so only part of a long list fits at once. The builder
// records the order of the rows it adds as labels.
struct Panel {
    Panel()
    {
        // All member initializers, content and layout included, have run before this body uses
        // them.
        scroll.setWidgetResizable(true);
        scroll.setMaximumHeight(180);
        scroll.setWidget(content);
        scroll.resize(300, 180);
        scroll.show();
    }
    FittingScrollArea scroll;
    QWidget *content = new QWidget;
    QVBoxLayout *layout = new QVBoxLayout(content);
    QStringList built;
    BacklinkRows rows{&scroll, layout, [this](qint64 source_id) {
                          const QString title = QStringLiteral("Note %1").arg(source_id);
                          built.append(title);
                          layout->addWidget(new QLabel(title));
                      }};
};

} // namespace

class TestBacklinkRows : public QObject {
    Q_OBJECT
private slots:
    void builds_rows_as_they_are_scrolled_to_data();
    void builds_rows_as_they_are_scrolled_to();
    void a_new_list_drops_the_rows_still_to_build();
};

void TestBacklinkRows::builds_rows_as_they_are_scrolled_to_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("first");
    QTest::newRow("none") << 0 << 0;
    QTest::newRow("fewer than a batch") << 3 << 3;
    // A long list builds only its first batch up front.
    QTest::newRow("many") << 1000 << BacklinkRows::BATCH;
}

void TestBacklinkRows::builds_rows_as_they_are_scrolled_to()
{
    QFETCH(int, count);
    QFETCH(int, first);
    Panel panel;
    panel.rows.show(linking_notes(count));
    QCOMPARE(panel.built.size(), first);
    // Running events alone builds no more rows: rows only come from scrolling.
    QCoreApplication::processEvents();
    QCOMPARE(panel.built.size(), first);
    // Scrolled to the end again and again, every row comes, in order.
    for (int step = 0; step < count && panel.rows.pending() > 0; ++step) {
        QScrollBar *bar = panel.scroll.verticalScrollBar();
        bar->setValue(bar->maximum());
        QCoreApplication::processEvents();
        // Lays out the new labels so that the scroll range grows before the next scroll to the
        // end.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }
    QCOMPARE(panel.built.size(), count);
    for (int i = 0; i < count; ++i)
        QCOMPARE(panel.built.at(i), QStringLiteral("Note %1").arg(i + 1));
}

void TestBacklinkRows::a_new_list_drops_the_rows_still_to_build()
{
    Panel panel;
    panel.rows.show(linking_notes(100));
    // Showing an empty list drops the rows still pending, so the later fill builds nothing beyond
    // the first batch.
    panel.rows.show({});
    QCOMPARE(panel.rows.pending(), 0);
    panel.rows.fill();
    QCOMPARE(panel.built.size(), BacklinkRows::BATCH);
}

QTEST_MAIN(TestBacklinkRows)
#include "tst_backlinkrows.moc"
