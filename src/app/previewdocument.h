#pragma once

// The rendered preview of a note body: a QTextDocument built from Markdown
// with raw HTML shown as text, images loaded only through the safe loader,
// and the look of code, quotes, tables, headings and links taken from the
// active theme. Building one touches no widget, so it runs on any thread.

#include "app/previewimages.h"

#include <QColor>
#include <QFont>
#include <QString>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextOption>

#include <memory>

// The colours and base font a preview is rendered with.
struct PreviewStyle {
    QFont font;
    QColor code_background;
    QColor border;
    QColor quote_text;
    QColor quote_background;
    QColor link;

    friend bool operator==(const PreviewStyle &, const PreviewStyle &) = default;
};

// The preview look of a theme (colours by their tokens in the theme tables)
// with `font` as the base font.
PreviewStyle preview_style(const QString &theme_name, const QFont &font);

// Qt's GitHub dialect also switches on md4c's underline extension (its
// MD_FLAG_UNDERLINE), which reads `_text_` as underlined, like a link, where
// GitHub shows emphasis. Qt's enum has no name for it.
inline constexpr int MARKDOWN_UNDERLINE_EXTENSION = 0x4000;

// The Markdown features the preview renders with: GitHub's dialect without
// the underline extension, HTML off.
inline constexpr QTextDocument::MarkdownFeatures PREVIEW_MARKDOWN_FEATURES =
    QTextDocument::MarkdownFeatures(
        (int(QTextDocument::MarkdownDialectGitHub) & ~MARKDOWN_UNDERLINE_EXTENSION) |
        int(QTextDocument::MarkdownNoHTML));

// A document that loads no resource by itself except images through
// load_preview_image: neither a device, a pipe nor the network is read.
class PreviewDocument : public QTextDocument {
    Q_OBJECT
public:
    using QTextDocument::QTextDocument;

protected:
    QVariant loadResource(int type, const QUrl &name) override;
};

// Renders `markdown` into a new PreviewDocument without parent. Images that
// load within `images` are stored in the document under names of its own,
// one per file; every other image is replaced by its alternative text.
std::unique_ptr<QTextDocument> render_preview_document(const QString &markdown,
                                                       const PreviewStyle &style,
                                                       const PreviewImageBudget &images = {});

// Mends the tables under `frame` as Qt's Markdown importer leaves them: an
// empty paragraph before a cell's text (after a quote or code block) is
// dropped, and every header cell's text is bold. The preview does this to
// every document it renders.
void mend_table_cells(QTextFrame *frame);

// Lays `document` out as a text browser whose viewport is `width` pixels wide
// and wraps with `wrap` would. The browser still lays a document out once
// when it is given one, but one laid out beforehand at its width costs it
// that single pass instead of several.
void lay_out_preview_document(QTextDocument &document, int width, QTextOption::WrapMode wrap);
