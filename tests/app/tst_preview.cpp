/*
 * Tests the Markdown preview at two levels: through a MainWindow whose preview is toggled hidden
 * or shown and whose PreviewRenderer counts and reports its renderings, and through
 * render_preview_document, load_preview_image and PreviewDocument::resource called directly.
 * Window tests start from window_on, which stores two notes in the fixture's database and opens
 * one of them. Each result is judged from the QTextDocument the preview holds: its plain text,
 * block count, anchors, heading levels and formats. The tests wait with QTRY_ or on busy() and the
 * shown signal, because renderings finish asynchronously.
 */
#include "app/linkrewrite.h"
#include "app/mainwindow.h"
#include "app/previewdocument.h"
#include "app/previewimages.h"
#include "app/previewrenderer.h"
#include "editing/editor.h"
#include "support/featurefixture.h"
#include "support/loglines.h"

#include <QElapsedTimer>
#include <QImage>
#include <QLineEdit>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextFrame>
#include <QTextTable>
#include <QtTest>

#include <sys/stat.h>

class TestPreview : public WindowTest {
    Q_OBJECT
private slots:
    void hidden_preview_never_renders();
    void shown_preview_renders_on_show_and_load();
    void typing_is_coalesced();
    void unchanged_text_keeps_the_document();
    void shown_preview_matches_plain_markdown_data();
    void shown_preview_matches_plain_markdown();
    void long_paragraph_keeps_window_responsive();
    void closing_during_a_rendering();

    void unsafe_images_show_alt_text_data();
    void unsafe_images_show_alt_text();
    void readable_image_is_shown();
    void document_loads_nothing_unsafe();
    void html_shows_as_text_data();
    void html_shows_as_text();
    void link_labels_show_literally_data();
    void link_labels_show_literally();
    void theme_colours_data();
    void theme_colours();
    void theme_change_restyles_shown_preview();

private:
    // Returns ownership of the window, so a test can destroy it at a moment it chooses, as
    // closing_during_a_rendering does.
    std::unique_ptr<MainWindow> window_on(const QString &body, qint64 *other = nullptr);
};

namespace {

// (href, text) of every anchor fragment, in order.
QList<std::pair<QString, QString>> anchors(const QTextDocument &document)
{
    QList<std::pair<QString, QString>> found;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            // One link whose label has several formats spans several fragments, so it yields
            // several pairs with the same href, in order.
            if (format.isAnchor())
                found.append({format.anchorHref(), it.fragment().text()});
        }
    }
    return found;
}

// One entry per block in document order, including blocks inside tables; headingLevel is 0 for
// blocks that are not headings, so equal lists mean equal block positions and equal levels.
QList<int> heading_levels(const QTextDocument &document)
{
    QList<int> levels;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        levels << block.blockFormat().headingLevel();
    return levels;
}

// The font is fixed, so the style depends only on the theme; the default Dark gives the "#2c2c2c"
// code background that theme_change_restyles_shown_preview expects.
PreviewStyle test_style(const QString &theme = QStringLiteral("Dark"))
{
    return preview_style(theme, QFont(QStringLiteral("DejaVu Sans Mono"), 11));
}

} // namespace

std::unique_ptr<MainWindow> TestPreview::window_on(const QString &body, qint64 *other)
{
    qint64 note;
    {
        // The repository lives only in this block, so it is closed before window_with_open_note
        // opens the same database file.
        NoteRepository store(_db_path);
        // The "Other" note is created first and gets its own id; its body "the other note" is the
        // text shown after select_listed_note switches to it.
        const qint64 second = store.create("Other").id();
        store.update(second, "Other", "", "the other note");
        if (other)
            *other = second;
        note = store.create("Note").id();
        store.update(note, "Note", "", body);
    }
    return window_with_open_note(_db_path, note);
}

void TestPreview::hidden_preview_never_renders()
{
    qint64 other;
    auto window = window_on("first", &other);
    // Body edits, title keys, a note switch and a theme change all happen while the preview is
    // hidden, so each path that could start a rendering is tried.
    for (int i = 0; i < 20; ++i)
        window->body_edit()->setPlainText(QStringLiteral("typed %1").arg(i));
    QTest::keyClicks(window->title_edit(), "abc");
    select_listed_note(*window, other);
    QCOMPARE(window->current_note_id(), other);
    window->apply_theme("Light");
    // Two coalescing intervals give any rendering that had been scheduled time to start before the
    // check.
    QTest::qWait(2 * PreviewRenderer::COALESCE_MS);
    // Not even the renderer exists: no thread, no rendering, no lookups.
    QVERIFY(!window->preview_renderer());
}

void TestPreview::shown_preview_renders_on_show_and_load()
{
    qint64 other;
    auto window = window_on("# First note", &other);
    window->toggle_preview();
    QTRY_COMPARE(window->preview()->document()->toPlainText(), "First note");
    // Showing the preview starts exactly one rendering, and switching notes starts exactly one
    // more.
    QCOMPARE(window->preview_renderer()->renders_started(), 1);
    select_listed_note(*window, other);
    QTRY_COMPARE(window->preview()->document()->toPlainText(), "the other note");
    QCOMPARE(window->preview_renderer()->renders_started(), 2);
    // Hidden again, later edits render nothing until it is shown.
    window->toggle_preview();
    window->body_edit()->setPlainText("edited while hidden");
    // Two intervals pass with no new rendering, so the edit is held until the preview is shown
    // again.
    QTest::qWait(2 * PreviewRenderer::COALESCE_MS);
    QCOMPARE(window->preview_renderer()->renders_started(), 2);
    window->toggle_preview();
    QTRY_COMPARE(window->preview()->document()->toPlainText(), "edited while hidden");
}

void TestPreview::typing_is_coalesced()
{
    auto window = window_on("start");
    window->toggle_preview();
    QTRY_VERIFY(!window->preview_renderer()->busy());
    const int before = window->preview_renderer()->renders_started();
    QElapsedTimer typing;
    typing.start();
    int keys = 0;
    // A keystroke every 10 ms for about 600 ms.
    while (typing.elapsed() < 600) {
        window->body_edit()->setPlainText(QStringLiteral("typed %1").arg(keys++));
        QTest::qWait(10);
    }
    // The bound uses the real typing time. If COALESCE_MS were 100 and typing took 610 ms, at most
    // 6 + 2 = 8 renderings would pass.
    const qint64 elapsed = typing.elapsed();
    const QString last = window->body_edit()->toPlainText();
    QTRY_COMPARE(window->preview()->document()->toPlainText(), last);
    QTRY_VERIFY(!window->preview_renderer()->busy());
    const int renders = window->preview_renderer()->renders_started() - before;
    // Each round waits at least 10 ms, so about 600 ms gives at most about 60 keystrokes. More
    // than 20 shows that a real burst happened.
    QVERIFY2(keys > 20, qPrintable(QString::number(keys)));
    // At most one per interval, plus the one the last keystroke gets.
    QVERIFY2(renders <= elapsed / PreviewRenderer::COALESCE_MS + 2,
             qPrintable(QStringLiteral("%1 renders for %2 keys").arg(renders).arg(keys)));
    // At least two renderings means some ran during the burst, not only once at its end.
    QVERIFY(renders >= 2);
}

void TestPreview::unchanged_text_keeps_the_document()
{
    qint64 other;
    auto window = window_on("Link to [[Renamed]] here", &other);
    window->toggle_preview();
    // preview_renderer() is checked first because the renderer may not exist yet when the
    // condition is first tried.
    QTRY_VERIFY(window->preview_renderer() && !window->preview_renderer()->busy());
    QTextDocument *first = window->preview()->document();
    // No stored title is "Renamed" yet, so the link is not rendered as an anchor.
    QVERIFY(anchors(*first).isEmpty());
    // The body is hidden: keys go to the title, the body and the stored
    // titles are unchanged, so nothing is laid out again.
    window->title_edit()->setFocus();
    QTest::keyClicks(window->title_edit(), "abc");
    QTest::qWait(2 * PreviewRenderer::COALESCE_MS);
    QTRY_VERIFY(!window->preview_renderer()->busy());
    // The same document pointer shows that no new document replaced the shown one.
    QCOMPARE(window->preview()->document(), first);
    // A stored title that now resolves the link: the next rendering shows it.
    window->repository().update(other, "Renamed", "", "");
    QTest::keyClick(window->title_edit(), 'd');
    QTRY_COMPARE(anchors(*window->preview()->document()).size(), 1);
}

void TestPreview::shown_preview_matches_plain_markdown_data()
{
    QTest::addColumn<QString>("body");
    // Each row mixes constructs that the preview's own conversion must lay out the same as the
    // reference import.
    QTest::newRow("headings, lists, emphasis") << "# Title\n\nSome *em* and **strong** text.\n\n## "
                                                  "Sub\n\n- one\n- two\n  - nested\n\n1. a\n2. b\n";
    QTest::newRow("links")
        << "See [[Other]], [[ other ]] and [[Missing]].\n\n[web](https://example.org/)";
    QTest::newRow("code")
        << "Inline `[[Other]]` code.\n\n```cpp\nint x = 1; // [[Other]]\n```\n\n    indented\n";
    QTest::newRow("quote, table, rule")
        << "> quoted\n> text\n\n| a | b |\n|:--|--:|\n| 1 | 2 |\n\n---\n\nafter";
    QTest::newRow("tasks, strike") << "- [ ] open\n- [x] done\n\n~~gone~~";
}

void TestPreview::shown_preview_matches_plain_markdown()
{
    QFETCH(QString, body);
    qint64 other;
    auto window = window_on(body, &other);
    window->toggle_preview();
    QTRY_VERIFY(window->preview_renderer() && !window->preview_renderer()->busy());

    // What the preview showed before: links rewritten one by one, then Qt's
    // default Markdown import.
    const QString rewritten = rewrite_note_links(
        body, editing::NOTE_LINK_PATTERN, [&](const QRegularExpressionMatch &match) {
            // Only a trimmed title equal to "other", in any case, resolves to the stored other
            // note; any other link keeps its whole bracketed text through captured(0).
            const QString title = match.captured(1).trimmed();
            return title.compare("other", Qt::CaseInsensitive) == 0
                       ? note_link_markdown(title, other)
                       : match.captured(0);
        });
    QTextDocument reference;
    reference.setMarkdown(rewritten);
    // Less the importer's stray empty paragraph in a table's first cell.
    mend_table_cells(reference.rootFrame());
    const QTextDocument &shown = *window->preview()->document();
    // Text, block count, anchors and heading levels are compared instead of formats, because the
    // preview adds theme styling the reference lacks.
    QCOMPARE(shown.toPlainText(), reference.toPlainText());
    QCOMPARE(shown.blockCount(), reference.blockCount());
    QCOMPARE(anchors(shown), anchors(reference));
    QCOMPARE(heading_levels(shown), heading_levels(reference));
}

void TestPreview::long_paragraph_keeps_window_responsive()
{
    // One paragraph of log lines: Qt's importer alone took seconds for it.
    const QString body = test_support::log_lines(256 * 1024);
    auto window = window_on(body);
    QElapsedTimer clock;
    qint64 last_tick = 0, longest_gap = 0;
    QTimer ticker;
    // A 5 ms ticker on the GUI thread: the largest gap between ticks is the longest time this
    // thread was blocked.
    ticker.setInterval(5);
    connect(&ticker, &QTimer::timeout, [&] {
        longest_gap = std::max(longest_gap, clock.elapsed() - last_tick);
        last_tick = clock.elapsed();
    });
    clock.start();
    ticker.start();
    window->toggle_preview();
    QSignalSpy shown(window->preview_renderer(), &PreviewRenderer::shown);
    QVERIFY(shown.wait(20000));
    // The extra wait and the final measurement count a stall that ends after the shown signal.
    QTest::qWait(50);
    longest_gap = std::max(longest_gap, clock.elapsed() - last_tick);
    QCOMPARE(window->preview()->document()->blockCount(), 1);
#ifndef __SANITIZE_THREAD__
    // Generous: the point is that seconds of parsing never run here. Under
    // ThreadSanitizer every step on this thread is many times slower.
    QVERIFY2(longest_gap < 1500, qPrintable(QString::number(longest_gap)));
#endif
}

void TestPreview::closing_during_a_rendering()
{
    // 2 MiB of text keeps the rendering running when the window is destroyed 20 ms later.
    auto window = window_on(test_support::log_lines(2 * 1024 * 1024));
    window->toggle_preview();
    // busy() is true right after the toggle, so the rendering runs asynchronously and is still
    // going when reset() is called.
    QVERIFY(window->preview_renderer()->busy());
    QTest::qWait(20);
    window.reset(); // waits for the worker; nothing may be left running
}

void TestPreview::unsafe_images_show_alt_text_data()
{
    // FIFO, DIR, BIG, MISSING and TEXT are tokens that the test replaces with paths it creates;
    // the other rows are used as written.
    QTest::addColumn<QString>("source");
    QTest::newRow("endless device") << "/dev/zero";
    QTest::newRow("file URL of a device") << "file:///dev/zero";
    QTest::newRow("named pipe") << "FIFO";
    QTest::newRow("directory") << "DIR";
    QTest::newRow("file above the limit") << "BIG";
    QTest::newRow("missing file") << "MISSING";
    QTest::newRow("web") << "https://example.org/a.png";
    QTest::newRow("not an image") << "TEXT";
}

void TestPreview::unsafe_images_show_alt_text()
{
    QFETCH(QString, source);
    const QString fifo = _folder->filePath("pipe.png");
    // Opening a FIFO for reading blocks while no writer is present, so a loader that opened it
    // would hang this row.
    QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
    QFile big(_folder->filePath("big.png"));
    QVERIFY(big.open(QIODevice::WriteOnly));
    // One byte over PREVIEW_IMAGE_MAX_BYTES; resize extends the file without this test writing the
    // bytes.
    QVERIFY(big.resize(PREVIEW_IMAGE_MAX_BYTES + 1));
    big.close();
    QFile text(_folder->filePath("text.png"));
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.write("not an image");
    text.close();
    source.replace("FIFO", fifo)
        .replace("DIR", _folder->path())
        .replace("BIG", big.fileName())
        .replace("MISSING", _folder->filePath("none.png"))
        .replace("TEXT", text.fileName());

    // The loader refuses the source, and the rendering puts the alt text in place of the image,
    // with the text around it kept.
    QCOMPARE(load_preview_image(source).isNull(), true);
    const auto document =
        render_preview_document("Before ![the alt text](" + source + ") after", test_style());
    QCOMPARE(document->toPlainText(), "Before the alt text after");
}

void TestPreview::readable_image_is_shown()
{
    // The 3 by 2 size is checked below, so a shown image must have come from this file.
    QImage image(3, 2, QImage::Format_RGB32);
    image.fill(Qt::red);
    const QString path = _folder->filePath("small image.png");
    QVERIFY(image.save(path));
    // The same file is referenced twice: once by an angle-bracket path with a space and once by a
    // percent-encoded file URL.
    auto window = window_on("Picture: ![alt](<" + path + ">) and ![alt 2](file://" +
                            QUrl::toPercentEncoding(path, "/") + ")");
    window->toggle_preview();
    QTRY_VERIFY(!window->preview_renderer()->busy());
    QTextDocument *document = window->preview()->document();
    int shown = 0;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (!format.isImageFormat())
                continue;
            // The image is looked up by the name its format carries, so only images held by the
            // document count.
            const QVariant loaded = document->resource(QTextDocument::ImageResource,
                                                       QUrl(format.toImageFormat().name()));
            QCOMPARE(loaded.value<QImage>().size(), QSize(3, 2));
            ++shown;
        }
    }
    // Both references, the path and the file URL, must produce a shown image.
    QCOMPARE(shown, 2);
}

void TestPreview::document_loads_nothing_unsafe()
{
    // The layout asks the document for images it does not hold: that path
    // reads nothing but regular files either.
    const QString fifo = _folder->filePath("pipe");
    QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
    PreviewDocument document;
    QElapsedTimer clock;
    clock.start();
    // A device, a pipe and a non-image resource type each give an invalid QVariant, so nothing is
    // read from them.
    QVERIFY(!document.resource(QTextDocument::ImageResource, QUrl("/dev/zero")).isValid());
    QVERIFY(!document.resource(QTextDocument::ImageResource, QUrl::fromLocalFile(fifo)).isValid());
    QVERIFY(!document.resource(QTextDocument::StyleSheetResource, QUrl("/etc/hostname")).isValid());
    // Limits how long the three lookups together may take.
    QVERIFY(clock.elapsed() < 5000);
}

void TestPreview::html_shows_as_text_data()
{
    QTest::addColumn<QString>("line");
    // Raw HTML lines, some left unclosed, including an opened comment.
    QTest::newRow("div") << "<div>";
    QTest::newRow("img") << "<img src=\"/dev/zero\">";
    QTest::newRow("pre") << "<pre>";
    QTest::newRow("script") << "<script>alert(1)</script>";
    QTest::newRow("textarea") << "<textarea>";
    QTest::newRow("comment") << "<!-- hidden";
}

void TestPreview::html_shows_as_text()
{
    QFETCH(QString, line);
    auto window =
        window_on("First paragraph.\n\n" + line + "\nnext line\n\n# Heading after\n\nLast words.");
    window->toggle_preview();
    QTRY_VERIFY(!window->preview_renderer()->busy());
    const QString shown = window->preview()->document()->toPlainText();
    // The HTML must appear literally in the text, and the lines, heading and words after it must
    // still be shown.
    QVERIFY2(shown.contains(line), qPrintable(shown));
    QVERIFY(shown.contains("next line"));
    QVERIFY(shown.contains("Heading after"));
    QVERIFY(shown.endsWith("Last words."));
}

void TestPreview::link_labels_show_literally_data()
{
    QTest::addColumn<QString>("title");
    // Titles full of Markdown and HTML syntax; note_link_markdown must escape them so the label
    // shows exactly the title.
    QTest::newRow("trailing backslash") << "C:\\temp\\";
    QTest::newRow("html") << "<b>bold</b> <img src=x>";
    QTest::newRow("emphasis") << "*x* and _y_";
    QTest::newRow("code and strike") << "`code` ~~s~~";
    QTest::newRow("entity") << "&amp; &#65;";
    QTest::newRow("brackets") << "a [b] c";
    QTest::newRow("autolink") << "<https://example.org>";
    QTest::newRow("every ASCII punctuation") << "!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~";
}

void TestPreview::link_labels_show_literally()
{
    QFETCH(QString, title);
    const auto document =
        render_preview_document("Go " + note_link_markdown(title, 5) + " now", test_style());
    QCOMPARE(document->toPlainText(), "Go " + title + " now");
    const QList<std::pair<QString, QString>> found = anchors(*document);
    QString linked;
    // Every fragment of the link must point to note 5, and together the fragments must spell the
    // whole title.
    for (const auto &[href, text] : found) {
        QCOMPARE(href, "scrivelark-note:5");
        linked += text;
    }
    QCOMPARE(linked, title);
}

void TestPreview::theme_colours_data()
{
    QTest::addColumn<QString>("theme");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("border");
    // Expected code-background and border colours per theme, as lowercase #rrggbb names.
    QTest::newRow("Dark") << "Dark"
                          << "#2c2c2c"
                          << "#555555";
    QTest::newRow("Dracula") << "Dracula"
                             << "#383a4a"
                             << "#6272a4";
    QTest::newRow("Light") << "Light"
                           << "#e5e5df"
                           << "#aaa9a2";
}

void TestPreview::theme_colours()
{
    QFETCH(QString, theme);
    QFETCH(QString, code);
    QFETCH(QString, border);
    const auto document = render_preview_document(
        "# Head\n\ntext `inline` [link](https://example.org)\n\n> quoted\n\n```\ncode line\n```\n\n"
        "| a | b |\n|---|--:|\n| 1 | 2 |\n",
        test_style(theme));
    // The style is built again to compare its colours and to supply the quote and link colours
    // checked below.
    const PreviewStyle style = test_style(theme);
    QCOMPARE(style.code_background.name(), code);
    QCOMPARE(style.border.name(), border);

    bool saw_code_block = false, saw_inline = false, saw_quote = false, saw_link = false;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        const QTextBlockFormat format = block.blockFormat();
        // The fenced block's line carries the code background on the block format; the inline span
        // carries it on the character format.
        if (block.text() == "code line") {
            saw_code_block = true;
            QCOMPARE(format.background().color().name(), code);
        }
        if (block.text() == "Head")
            QVERIFY(format.topMargin() > 0);
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat chars = it.fragment().charFormat();
            if (it.fragment().text() == "inline") {
                saw_inline = true;
                QCOMPARE(chars.background().color().name(), code);
            } else if (it.fragment().text() == "quoted") {
                saw_quote = true;
                QCOMPARE(chars.foreground().color(), style.quote_text);
            } else if (it.fragment().text() == "link") {
                saw_link = true;
                QCOMPARE(chars.foreground().color(), style.link);
                QVERIFY(chars.fontUnderline());
            }
        }
    }
    QVERIFY(saw_code_block && saw_inline && saw_quote && saw_link);

    const QList<QTextFrame *> frames = document->rootFrame()->childFrames();
    // The table is the only child frame, so the quote and the code block are not frames.
    QCOMPARE(frames.size(), 1);
    auto *table = qobject_cast<QTextTable *>(frames.first());
    QVERIFY(table);
    QCOMPARE(table->format().border(), 1.0);
    QCOMPARE(table->format().borderBrush().color().name(), border);
    QVERIFY(table->format().borderCollapse());
    // Row 0 is the header row, and its cells take the code background.
    QCOMPARE(table->cellAt(0, 0).format().background().color().name(), code);
    // Column alignment as written.
    QCOMPARE(table->cellAt(1, 1).firstCursorPosition().blockFormat().alignment() &
                 Qt::AlignHorizontal_Mask,
             Qt::AlignRight);
}

void TestPreview::theme_change_restyles_shown_preview()
{
    auto window = window_on("```\ncode line\n```");
    // Dark is applied before showing, so the first colour checked is known whatever theme was
    // stored.
    window->apply_theme("Dark");
    window->toggle_preview();
    QTRY_VERIFY(!window->preview_renderer()->busy());
    QCOMPARE(window->preview()->document()->begin().blockFormat().background().color().name(),
             "#2c2c2c");
    window->apply_theme("Light");
    // The theme change alone restyles the shown document, with no edit to the note.
    QTRY_COMPARE(window->preview()->document()->begin().blockFormat().background().color().name(),
                 "#e5e5df");
}

QTEST_MAIN(TestPreview)
#include "tst_preview.moc"
