// The preview shows Markdown emphasis and tables as GitHub does, whatever
// Qt's Markdown importer makes of them: `_x_` is emphasis, not an underline,
// every header cell of a table is one bold line level with the others, and
// a cell's text keeps clear of the rules around it.

#include "app/previewdocument.h"

#include <QAbstractTextDocumentLayout>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextFrame>
#include <QTextTable>
#include <QtTest>

namespace {

// Every test here renders with the same theme and font, so formats and positions from one run
// compare with the next.
PreviewStyle test_style()
{
    return preview_style(QStringLiteral("Dark"), QFont(QStringLiteral("DejaVu Sans Mono"), 11));
}

// The character format of the first fragment whose text is `text`.
std::optional<QTextCharFormat> format_of(const QTextDocument &document, const QString &text)
{
    // Walks every block and each fragment in it, and returns at the first exact match. A fragment
    // is a run of one character format, so an emphasised word is a fragment of its own, while
    // unformatted text stays inside the fragment around it.
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            if (it.fragment().text() == text)
                return it.fragment().charFormat();
        }
    }
    // No fragment matched the text, which tells the caller the rendering split or changed it.
    return std::nullopt;
}

QTextTable *first_table(const QTextDocument &document)
{
    // Only the root frame's direct children are searched, so a table nested in another frame is
    // not found.
    for (QTextFrame *frame : document.rootFrame()->childFrames()) {
        if (auto *table = qobject_cast<QTextTable *>(frame))
            return table;
    }
    // No table at the top level of the document.
    return nullptr;
}

} // namespace

class TestPreviewFormats : public QObject {
    Q_OBJECT
private slots:
    void emphasis_data();
    void emphasis();
    void header_cells_data();
    void header_cells();
    void cell_text_keeps_clear_of_the_rules_data();
    void cell_text_keeps_clear_of_the_rules();
};

void TestPreviewFormats::emphasis_data()
{
    QTest::addColumn<QString>("markdown");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("italic");
    QTest::addColumn<bool>("bold");

    // Single underscores and single asterisks both give italic, double underscores give bold, and
    // none of them underline.
    QTest::newRow("underscores") << "Some _words_ here"
                                 << "words" << true << false;
    QTest::newRow("asterisks") << "Some *words* here"
                               << "words" << true << false;
    QTest::newRow("double underscores") << "Some __words__ here"
                                        << "words" << false << true;
    // Underscores inside a word are not emphasis: the whole line must come back as one unformatted
    // fragment, which is why the expected text is the full input.
    QTest::newRow("inside a word") << "a snake_case_name b"
                                   << "a snake_case_name b" << false << false;
}

void TestPreviewFormats::emphasis()
{
    QFETCH(QString, markdown);
    QFETCH(QString, text);
    QFETCH(bool, italic);
    QFETCH(bool, bold);
    const std::unique_ptr<QTextDocument> document = render_preview_document(markdown, test_style());
    const std::optional<QTextCharFormat> format = format_of(*document, text);
    // When no fragment matches, the plain text is printed so the failure shows how the input was
    // split.
    QVERIFY2(format, qPrintable(document->toPlainText()));
    QCOMPARE(format->fontItalic(), italic);
    // The weight is compared at or above Bold, so any heavier weight also counts as bold.
    QCOMPARE(format->fontWeight() >= QFont::Bold, bold);
    // Only links are underlined.
    QVERIFY(!format->fontUnderline());
    QCOMPARE(format->underlineStyle(), QTextCharFormat::NoUnderline);
}

void TestPreviewFormats::header_cells_data()
{
    QTest::addColumn<QString>("markdown");

    // Three header cells over two body rows; each row of data puts a different kind of block
    // before this same table.
    const QString table = QStringLiteral("| Name | Size | Colour |\n|---|---|---|\n"
                                         "| Apple | 3 | red |\n| Pear | 5 | green |\n");
    QTest::newRow("alone") << table;
    QTest::newRow("after a paragraph") << "Intro.\n\n" + table;
    QTest::newRow("after a fenced code block") << "```\ncode\n```\n\n" + table;
    QTest::newRow("after an indented code block") << "    code\n\n" + table;
    QTest::newRow("after a quote") << "> quoted\n\n" + table;
    // Header cells carrying their own strong, code or emphasis formats must still come out bold in
    // every fragment.
    QTest::newRow("formatted header cells")
        << QStringLiteral("```\ncode\n```\n\n| **Name** | `Size` | _Colour_ |\n|---|---|---|\n"
                          "| Apple | 3 | red |\n");
}

void TestPreviewFormats::header_cells()
{
    QFETCH(QString, markdown);
    const std::unique_ptr<QTextDocument> document = render_preview_document(markdown, test_style());
    // Laying the document out at a width of 600 gives the blocks the rectangles compared below.
    lay_out_preview_document(*document, 600, QTextOption::WrapAtWordBoundaryOrAnywhere);
    QTextTable *table = first_table(*document);
    QVERIFY(table);
    QCOMPARE(table->columns(), 3);

    QList<qreal> tops;
    for (int row = 0; row < table->rows(); ++row) {
        for (int column = 0; column < table->columns(); ++column) {
            const QTextTableCell cell = table->cellAt(row, column);
            // A cell's first and last cursor positions give its first and last blocks; equal block
            // numbers mean the cell holds a single block.
            const QTextBlock first = document->findBlock(cell.firstCursorPosition().position());
            const QTextBlock last = document->findBlock(cell.lastCursorPosition().position());
            // One line of text per cell, without an empty line above it.
            QCOMPARE(first.blockNumber(), last.blockNumber());
            QVERIFY(!first.text().isEmpty());
            // Body rows are checked only for a single non-empty block; the bold and level checks
            // apply to the header row alone.
            if (row > 0)
                continue;
            for (auto it = first.begin(); !it.atEnd(); ++it)
                QVERIFY2(it.fragment().charFormat().fontWeight() >= QFont::Bold,
                         qPrintable(it.fragment().text()));
            // The top of each header cell's block is gathered, and every one must equal the first.
            tops << document->documentLayout()->blockBoundingRect(first).top();
        }
    }
    for (qreal top : tops)
        QCOMPARE(top, tops.first());
}

void TestPreviewFormats::cell_text_keeps_clear_of_the_rules_data()
{
    QTest::addColumn<QString>("markdown");
    QTest::newRow("left-aligned") << QStringLiteral(
        "| Name | Colour |\n|---|---|\n| Apple | red |\n");
    QTest::newRow("right-aligned")
        << QStringLiteral("| Name | Size |\n|---:|---:|\n| Apple | 12 |\n");
    QTest::newRow("centred") << QStringLiteral("| Name | Size |\n|:---:|:---:|\n| Apple | 12 |\n");
}

void TestPreviewFormats::cell_text_keeps_clear_of_the_rules()
{
    QFETCH(QString, markdown);
    // Rules in pure red, so that no text pixel is taken for one.
    PreviewStyle style = test_style();
    style.border = QColor(255, 0, 0);
    style.code_background = Qt::white;
    const std::unique_ptr<QTextDocument> document = render_preview_document(markdown, style);
    lay_out_preview_document(*document, 600, QTextOption::WrapAtWordBoundaryOrAnywhere);
    QTextTable *table = first_table(*document);
    QVERIFY(table);
    // One extra pixel row, because int() drops the fraction of the document's height.
    QImage image(600, int(document->size().height()) + 1, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        // The painter lives in its own scope so painting ends before the image is read.
        document->drawContents(&painter);
    }
    const auto rule = [&](int x, int y) {
        const QColor pixel = image.pixelColor(x, y);
        // A rule pixel is strongly red with little green or blue.
        return pixel.red() > 200 && pixel.green() < 80 && pixel.blue() < 80;
    };
    // Text is grey where smoothed; a rule's smoothed edge is pale red.
    const auto ink = [&](int x, int y) {
        const QColor pixel = image.pixelColor(x, y);
        // Ink is any pixel darker than lightness 200 whose red hardly exceeds its green, which
        // leaves out the pale red edge of a rule.
        return pixel.red() - pixel.green() < 40 && pixel.lightness() < 200;
    };
    for (int row = 0; row < table->rows(); ++row) {
        // Each row is sampled through its first cell; y is the vertical centre of that cell's
        // first block.
        const QTextBlock block = table->cellAt(row, 0).firstCursorPosition().block();
        const QRectF line = document->documentLayout()->blockBoundingRect(block);
        const int y = int(line.center().y());
        // Along the middle of the row: the gaps between each rule and the
        // ink beside it, on both sides of every cell.
        int last_rule = -1;
        int last_ink = -1;
        int rules = 0;
        for (int x = 0; x < image.width(); ++x) {
            if (rule(x, y)) {
                // Ink seen since the last rule, with a rule before it, means this rule closes a
                // cell: the gap from the last ink pixel must be over 8 pixels. Ink left of the
                // first rule is never measured.
                if (last_ink > last_rule && last_rule >= 0)
                    QVERIFY2(x - last_ink > 8,
                             qPrintable(QStringLiteral("row %1: ink at %2, rule at %3")
                                            .arg(row)
                                            .arg(last_ink)
                                            .arg(x)));
                // A rule several pixels wide moves last_rule on each of them, so the gap to the
                // ink after it is measured from its inner edge.
                last_rule = x;
                // The count is of rule pixels along the line, not of separate rules.
                ++rules;
            } else if (ink(x, y)) {
                // Only the first ink pixel after a rule is measured; later ones in the same cell
                // have last_ink past last_rule.
                if (last_ink < last_rule)
                    QVERIFY2(x - last_rule > 8,
                             qPrintable(QStringLiteral("row %1: rule at %2, ink at %3")
                                            .arg(row)
                                            .arg(last_rule)
                                            .arg(x)));
                last_ink = x;
            }
        }
        // The row was crossed: its outer rules and the one between its cells.
        QVERIFY2(rules >= 3, qPrintable(QString::number(rules)));
    }
}

QTEST_MAIN(TestPreviewFormats)
#include "tst_previewformats.moc"
