#include "app/previewdocument.h"

#include "app/previewimages.h"
#include "presentation/theme.h"

#include <QAbstractTextDocumentLayout>
#include <QHash>
#include <QList>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextFrame>
#include <QTextTable>
#include <QUrl>

namespace {

QColor colour(const QString &theme_name, const char *token)
{
    return QColor(theme::theme_colour(theme_name, QString::fromLatin1(token)));
}

// Code blocks carry a language property (empty for indented code).
bool is_code_block(const QTextBlockFormat &format)
{
    return format.hasProperty(QTextFormat::BlockCodeLanguage) ||
           format.hasProperty(QTextFormat::BlockCodeFence);
}

struct Span {
    int position;
    int length;
    QTextCharFormat format;
};

void style_blocks(QTextDocument &document, const PreviewStyle &style)
{
    QTextCursor cursor(&document);
    const qreal base_size = style.font.pointSizeF() > 0 ? style.font.pointSizeF() : 11;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        QTextBlockFormat format = block.blockFormat();
        const bool code = is_code_block(format);
        const bool quote = format.intProperty(QTextFormat::BlockQuoteLevel) > 0;
        bool changed = true;
        if (code) {
            format.setBackground(style.code_background);
            // A code line is a block of its own: indenting its first line
            // indents the whole line off the edge of the background.
            format.setTextIndent(base_size * 0.8);
            // Margins lie outside the background: they part the whole code
            // block from its neighbours.
            if (!is_code_block(block.previous().blockFormat()))
                format.setTopMargin(base_size * 0.6);
            if (!is_code_block(block.next().blockFormat()))
                format.setBottomMargin(base_size * 0.6);
        } else if (format.headingLevel() > 0) {
            format.setTopMargin(base_size * 1.2);
            format.setBottomMargin(base_size * 0.5);
        } else if (quote) {
            format.setBackground(style.quote_background);
        } else {
            changed = false;
        }
        if (changed) {
            cursor.setPosition(block.position());
            cursor.setBlockFormat(format);
        }

        // Collected first: merging formats splits and joins fragments.
        QList<Span> spans;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat current = fragment.charFormat();
            QTextCharFormat merge;
            if (current.isImageFormat())
                continue;
            if (current.isAnchor()) {
                merge.setForeground(style.link);
                merge.setFontUnderline(true);
            } else if (quote) {
                merge.setForeground(style.quote_text);
            }
            if (!code && current.fontFixedPitch())
                merge.setBackground(style.code_background);
            if (!merge.properties().isEmpty())
                spans.append({fragment.position(), fragment.length(), merge});
        }
        for (const Span &span : spans) {
            cursor.setPosition(span.position);
            cursor.setPosition(span.position + span.length, QTextCursor::KeepAnchor);
            cursor.mergeCharFormat(span.format);
        }
    }
}

// Mends two faults of Qt's Markdown importer in a table. After a code block
// it opens the first cell with an empty paragraph that holds the header's
// bold, which leaves that cell's text plain and a line below the others; and
// inline code in a header cell loses the header's bold. A Markdown cell holds
// one line only, so an empty paragraph before its text is never the author's.
void mend_cells(QTextTable &table)
{
    QTextCursor cursor(table.document());
    for (int row = 0; row < table.rows(); ++row) {
        for (int column = 0; column < table.columns(); ++column) {
            const QTextTableCell cell = table.cellAt(row, column);
            if (cell.row() != row || cell.column() != column)
                continue; // a spanned cell, visited at its origin
            const int first = cell.firstCursorPosition().position();
            const QTextBlock block = table.document()->findBlock(first);
            if (block.length() == 1 &&
                block.next().position() <= cell.lastCursorPosition().position()) {
                cursor.setPosition(first);
                cursor.deleteChar();
            }
        }
    }
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    for (int column = 0; column < table.columns(); ++column) {
        const QTextTableCell cell = table.cellAt(0, column);
        cursor.setPosition(cell.firstCursorPosition().position());
        cursor.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
        cursor.mergeCharFormat(bold);
    }
}

// Room between a table cell's text and its rules, in pixels.
constexpr qreal CELL_PADDING_X = 10;
constexpr qreal CELL_PADDING_Y = 5;

void style_tables(QTextFrame *frame, const PreviewStyle &style)
{
    for (QTextFrame *child : frame->childFrames()) {
        if (auto *table = qobject_cast<QTextTable *>(child)) {
            QTextTableFormat format = table->format();
            format.setBorder(1);
            format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
            format.setBorderBrush(style.border);
            format.setBorderCollapse(true);
            format.setCellSpacing(0);
            format.setCellPadding(CELL_PADDING_Y);
            format.setTopMargin(6);
            format.setBottomMargin(6);
            table->setFormat(format);
            mend_cells(*table);
            for (int row = 0; row < table->rows(); ++row) {
                for (int column = 0; column < table->columns(); ++column) {
                    QTextTableCell cell = table->cellAt(row, column);
                    QTextTableCellFormat cell_format = cell.format().toTableCellFormat();
                    // The table's padding alone is one width all round: too
                    // little beside the text, which then runs into the rules.
                    cell_format.setLeftPadding(CELL_PADDING_X);
                    cell_format.setRightPadding(CELL_PADDING_X);
                    // Markdown tables always open with their header row.
                    if (row == 0)
                        cell_format.setBackground(style.code_background);
                    cell.setFormat(cell_format);
                }
            }
        }
        style_tables(child, style);
    }
}

struct ImageSpan {
    int position;
    QTextImageFormat format;
};

void place_images(QTextDocument &document, const PreviewImageBudget &budget)
{
    QList<ImageSpan> images;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            if (!format.isImageFormat())
                continue;
            // One object character per image; a fragment may hold several.
            for (int i = 0; i < fragment.length(); ++i)
                images.append({fragment.position() + i, format.toImageFormat()});
        }
    }
    // In document order, so that the budget goes to the first images.
    PreviewImageLoader loader(budget);
    QList<QString> files(images.size());
    QList<QImage> loaded_images(images.size());
    for (qsizetype i = 0; i < images.size(); ++i)
        loaded_images[i] = loader.load(images[i].format.name(), &files[i]);
    // One resource per file, however often it is named.
    QHash<QString, QString> keys;
    QTextCursor cursor(&document);
    // From the end, so replacing an image by longer text moves nothing still
    // to be visited.
    for (qsizetype i = images.size() - 1; i >= 0; --i) {
        const ImageSpan &image = images[i];
        cursor.setPosition(image.position);
        cursor.setPosition(image.position + 1, QTextCursor::KeepAnchor);
        const QImage &loaded = loaded_images[i];
        if (!loaded.isNull()) {
            // A name of the document's own: the layout never looks the
            // written source up again, on any thread.
            QString &key = keys[files[i]];
            if (key.isEmpty()) {
                key = QStringLiteral("scrivelark-image:%1").arg(keys.size());
                document.addResource(QTextDocument::ImageResource, QUrl(key), loaded);
            }
            QTextImageFormat format = image.format;
            format.setName(key);
            cursor.setCharFormat(format);
        } else {
            QTextCharFormat text_format = image.format;
            text_format.setObjectType(QTextFormat::NoObject);
            for (const int property : {int(QTextFormat::ImageName), int(QTextFormat::ImageWidth),
                                       int(QTextFormat::ImageHeight), int(QTextFormat::ImageTitle),
                                       int(QTextFormat::ImageAltText)})
                text_format.clearProperty(property);
            cursor.insertText(image.format.stringProperty(QTextFormat::ImageAltText), text_format);
        }
    }
}

} // namespace

void mend_table_cells(QTextFrame *frame)
{
    for (QTextFrame *child : frame->childFrames()) {
        if (auto *table = qobject_cast<QTextTable *>(child))
            mend_cells(*table);
        mend_table_cells(child);
    }
}

PreviewStyle preview_style(const QString &theme_name, const QFont &font)
{
    PreviewStyle style;
    style.font = font;
    style.code_background = colour(theme_name, "#2c2c2c");
    style.border = colour(theme_name, "#555");
    style.quote_text = colour(theme_name, "#aaa");
    style.quote_background = colour(theme_name, "#1b1b1b");
    style.link = colour(theme_name, theme::LINK_COLOUR);
    return style;
}

QVariant PreviewDocument::loadResource(int type, const QUrl &name)
{
    if (type != QTextDocument::ImageResource)
        return QVariant();
    const QImage image = load_preview_image(name.toString());
    return image.isNull() ? QVariant() : QVariant(image);
}

std::unique_ptr<QTextDocument> render_preview_document(const QString &markdown,
                                                       const PreviewStyle &style,
                                                       const PreviewImageBudget &images)
{
    auto document = std::make_unique<PreviewDocument>();
    document->setDefaultFont(style.font);
    document->setUndoRedoEnabled(false);
    {
        // Inside one edit block the importer's cursor skips the per-insert
        // layout that makes a long paragraph cost quadratic time.
        QTextCursor edit(document.get());
        edit.beginEditBlock();
        document->setMarkdown(markdown, PREVIEW_MARKDOWN_FEATURES);
        place_images(*document, images);
        style_blocks(*document, style);
        edit.endEditBlock();
    }
    // The frame tree is rebuilt only when the edit block ends.
    style_tables(document->rootFrame(), style);
    return document;
}

void lay_out_preview_document(QTextDocument &document, int width, QTextOption::WrapMode wrap)
{
    // The browser sets its wrap mode on a document it is given: the same
    // mode here keeps that from discarding this layout.
    QTextOption option = document.defaultTextOption();
    option.setWrapMode(wrap);
    document.setDefaultTextOption(option);
    document.setPageSize(QSizeF(width, -1));
    // Lays the whole document out now instead of lazily.
    document.documentLayout()->documentSize();
}
