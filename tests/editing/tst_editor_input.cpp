// Typing and pointing in the body editor: bracket and quote auto-pairing
// through real key events, and the pointer shape and activation of note
// links and tags through mouse events on the viewport.

#include "editing/editor.h"

#include <QClipboard>
#include <QMimeData>
#include <QSignalSpy>
#include <QTextBlock>
#include <QtTest>

namespace {

// Rows that put EMOJI before a pair, link or tag check that document positions still line up with
// what the editor finds after that character.
const QString EMOJI = QString::fromUtf8("\xF0\x9F\x98\x80");

// Text with "|" for the caret, or "<" and ">" around a selection ending at ">".
void set_state(MarkdownTextEdit &editor, QString text)
{
    // With markers, the anchor is where '<' stood and the position is where '>' stands once '<' is
    // gone; for example "say <word> now" loads "say word now" with anchor 4 and position 8.
    int anchor = -1, position = -1;
    if (const auto start = text.indexOf(QLatin1Char('<')); start >= 0) {
        text.remove(start, 1);
        const auto end = text.indexOf(QLatin1Char('>'));
        text.remove(end, 1);
        anchor = int(start);
        position = int(end);
    } else {
        // Without '<', the caret alone is placed; for example "x(|)y" loads "x()y" with the caret
        // at 2 and no selection.
        position = int(text.indexOf(QLatin1Char('|')));
        text.remove(position, 1);
        anchor = position;
    }
    editor.setPlainText(text);
    QTextCursor cursor = editor.textCursor();
    cursor.setPosition(anchor);
    // Placing the anchor first and then moving with KeepAnchor makes the selection end at the '>'
    // side, which is where rows such as "wrap a word" expect the caret after the closer.
    cursor.setPosition(position, QTextCursor::KeepAnchor);
    editor.setTextCursor(cursor);
}

QString state_of(const MarkdownTextEdit &editor)
{
    const QTextCursor cursor = editor.textCursor();
    // A fixed marker is returned for a selection so that a row expecting only a caret fails
    // visibly instead of comparing text that ignores the selection.
    if (cursor.hasSelection())
        return QStringLiteral("unexpected selection");
    QString text = editor.toPlainText();
    text.insert(cursor.position(), QLatin1Char('|'));
    return text;
}

// "\b" is Backspace, "\x7f" Ctrl+Backspace; every other character is typed as itself.
void type(MarkdownTextEdit &editor, const QString &keys)
{
    // Each character becomes its own key click, so auto-pairing sees the same key presses a
    // keyboard would send; only the two control characters are mapped to Backspace keys.
    for (const QChar c : keys) {
        if (c == QLatin1Char('\b'))
            QTest::keyClick(&editor, Qt::Key_Backspace);
        else if (c == QChar(0x7f))
            QTest::keyClick(&editor, Qt::Key_Backspace, Qt::ControlModifier);
        else
            QTest::keyClick(&editor, c.toLatin1());
    }
}

// The viewport point of the caret place just before document position `position`.
QPoint caret_point(const MarkdownTextEdit &editor, int position)
{
    // The centre of the cursor rectangle sits on the boundary before position, so mouse events
    // aimed there hit the character at or just before that position.
    QTextCursor cursor(editor.document());
    cursor.setPosition(position);
    return editor.cursorRect(cursor).center();
}

void send_mouse(MarkdownTextEdit &editor, QEvent::Type type, QPoint point, Qt::MouseButton button,
                Qt::MouseButtons buttons)
{
    // Events go straight to the viewport, which receives mouse input in a QAbstractScrollArea; the
    // separate button and buttons arguments let a move report a held button, as the drag test
    // needs.
    QMouseEvent event(type, QPointF(point), editor.viewport()->mapToGlobal(QPointF(point)), button,
                      buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(editor.viewport(), &event);
}

} // namespace

class TestEditorInput : public QObject {
    Q_OBJECT

private slots:
    // Mouse tracking must be on because pointer shapes change on MouseMove events sent with no
    // button held; the spellcheck timer is expected to be a 450 ms single shot owned by the
    // editor.
    void starts_with_its_defaults()
    {
        MarkdownTextEdit editor;
        QVERIFY(editor.hasMouseTracking());
        QVERIFY(editor.auto_pair_enabled());
        QVERIFY(!editor.spellcheck_enabled());
        QCOMPARE(editor.spellcheck_timer()->interval(), 450);
        QVERIFY(editor.spellcheck_timer()->isSingleShot());
        QCOMPARE(editor.spellcheck_timer()->parent(), &editor);
    }

    // Each row gives the starting state, the keys typed and the expected state; the "off" rows
    // show that with pairing disabled every key acts as in a plain editor, for example Backspace
    // in "(|)" leaves "|)".
    void auto_pairing_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("after");
        QTest::newRow("off: opener alone") << false << "|"
                                           << "("
                                           << "(|";
        QTest::newRow("off: closer not stepped over") << false << "|)"
                                                      << ")"
                                                      << ")|)";
        QTest::newRow("off: backspace in pair") << false << "(|)"
                                                << "\b"
                                                << "|)";
        QTest::newRow("pair in empty text") << true << "|"
                                            << "("
                                            << "(|)";
        QTest::newRow("pair then step over") << true << "|"
                                             << "()"
                                             << "()|";
        QTest::newRow("typing inside a pair") << true << "|"
                                              << "(ab"
                                              << "(ab|)";
        QTest::newRow("bracket before a letter") << true << "|abc"
                                                 << "["
                                                 << "[|]abc";
        QTest::newRow("brace after a letter") << true << "abc|"
                                              << "{"
                                              << "abc{|}";
        QTest::newRow("closer at the end") << true << "|"
                                           << ")"
                                           << ")|";
        // Backspace between a matching opener and closer removes both, so "x(|)y" becomes "x|y";
        // after a mismatched pair, or after a closer at the end, only one character goes.
        QTest::newRow("backspace in pair") << true << "x(|)y"
                                           << "\b"
                                           << "x|y";
        QTest::newRow("backspace in mismatched pair") << true << "(|]"
                                                      << "\b"
                                                      << "|]";
        QTest::newRow("backspace at the end after closer") << true << "()|"
                                                           << "\b"
                                                           << "(|";
        // Ctrl+Backspace removes the word before the caret, here the opener, and takes its closer
        // with it, leaving "foo |".
        QTest::newRow("ctrl+backspace in pair") << true << "foo (|)"
                                                << "\x7f"
                                                << "foo |";
        // With a selection, Backspace deletes only the selected text and leaves the surrounding
        // pair, so "(<ab>)" becomes "(|)".
        QTest::newRow("backspace with selection inside pair") << true << "(<ab>)"
                                                              << "\b"
                                                              << "(|)";
        // Typing an opener over a selection wraps it instead of replacing it, and the caret ends
        // after the inserted closer.
        QTest::newRow("wrap a word") << true << "say <word> now"
                                     << "("
                                     << "say (word)| now";
        QTest::newRow("wrap across paragraphs") << true << "<ab\ncd>"
                                                << "["
                                                << "[ab\ncd]|";
        // A quote typed straight after a letter or digit is not paired, so apostrophes and inch
        // marks stay single; after a blank, at a line start or after an underscore it is paired.
        QTest::newRow("quote after a letter") << true << "a|"
                                              << "\""
                                              << "a\"|";
        QTest::newRow("quote after a digit") << true << "7|"
                                             << "\""
                                             << "7\"|";
        QTest::newRow("quote after a blank") << true << "a |"
                                             << "\""
                                             << "a \"|\"";
        QTest::newRow("quote at line start") << true << "a\n|"
                                             << "\""
                                             << "a\n\"|\"";
        QTest::newRow("quote after underscore") << true << "_|"
                                                << "\""
                                                << "_\"|\"";
        QTest::newRow("apostrophe inside a word") << true << "don|"
                                                  << "'t"
                                                  << "don't|";
        // A quote typed just before the same quote steps over it instead of inserting another, so
        // "a|'" becomes "a'|".
        QTest::newRow("apostrophe before apostrophe") << true << "a|'"
                                                      << "'"
                                                      << "a'|";
        QTest::newRow("quote wraps selection after a letter") << true << "a<b>"
                                                              << "\""
                                                              << "a\"b\"|";
        QTest::newRow("backspace in pair after emoji") << true << EMOJI + "(|)"
                                                       << "\b" << EMOJI + "|";
        QTest::newRow("step over after emoji") << true << EMOJI + "[|]"
                                               << "]" << EMOJI + "[]|";
    }
    // Pairing is switched before the state is set, so the loaded text and selection are already in
    // place when the first key arrives.
    void auto_pairing()
    {
        QFETCH(bool, enabled);
        QFETCH(QString, before);
        QFETCH(QString, keys);
        QFETCH(QString, after);
        MarkdownTextEdit editor;
        editor.set_auto_pair_enabled(enabled);
        set_state(editor, before);
        type(editor, keys);
        QCOMPARE(state_of(editor), after);
    }

    // Wrapping a selection that spans two paragraphs keeps the break: the document still has two
    // blocks and the opener lands at the start of the first.
    void wrap_keeps_the_paragraph_break()
    {
        MarkdownTextEdit editor;
        set_state(editor, "<ab\ncd>");
        type(editor, "(");
        QCOMPARE(editor.document()->blockCount(), 2);
        QCOMPARE(editor.document()->firstBlock().text(), QStringLiteral("(ab"));
    }

    // The note's text is the document's own characters; only what the
    // document keeps as block breaks reads back as line feeds.
    void note_text_keeps_the_characters_data()
    {
        // Rows built with same expect note_text to return the loaded characters unchanged,
        // including no-break spaces, a leading byte order mark, line separators, soft hyphens and
        // zero-width spaces.
        QTest::addColumn<QString>("loaded");
        QTest::addColumn<QString>("text");
        const auto same = [](const char *name, const char16_t *text) {
            QTest::newRow(name) << QString::fromUtf16(text) << QString::fromUtf16(text);
        };
        same("empty", u"");
        same("no-break spaces", u"10\u00a0km, 100\u202f%");
        same("byte order mark first", u"\ufeff# Heading");
        same("line separator", u"one\u2028two");
        same("tabs and line feeds", u"\tcode\n\n  indented \n");
        same("mixed", u"\ufeffa\u00a0b\n\u202f\u2028\tc\u00ad\u200b\n");
        // Paragraph separators, CR LF and lone CR become block breaks when loaded, so they read
        // back as line feeds; for example "a\r\nb\r\n" gives "a\nb\n".
        QTest::newRow("paragraph separator") << QString::fromUtf16(u"a\u2029b") << "a\nb";
        QTest::newRow("carriage return and line feed") << "a\r\nb\r\n"
                                                       << "a\nb\n";
        QTest::newRow("carriage return") << "a\rb"
                                         << "a\nb";
    }

    void note_text_keeps_the_characters()
    {
        QFETCH(QString, loaded);
        QFETCH(QString, text);
        MarkdownTextEdit editor;
        editor.setPlainText(loaded);
        QCOMPARE(editor.note_text(), text);
    }

    // Pasted special spaces and the line separator reach note_text as they were on the clipboard,
    // inserted between "a" and "b" at the caret.
    void pasted_text_keeps_its_characters()
    {
        MarkdownTextEdit editor;
        set_state(editor, "a|b");
        QGuiApplication::clipboard()->setText(QString::fromUtf16(u"\u00a0x\u2028y\u202f"));
        editor.paste();
        QCOMPARE(editor.note_text(), QString::fromUtf16(u"a\u00a0x\u2028y\u202fb"));
    }

    // Qt's own Shift+Enter puts a U+2028 into the text, which the note would
    // keep as such: the line breaks as with Enter.
    void shift_enter_breaks_the_line()
    {
        // With the caret between "ab" and "cd", Shift+Return splits the block, so note_text gives
        // a line feed rather than a separator character.
        MarkdownTextEdit editor;
        set_state(editor, "ab|cd");
        QTest::keyClick(&editor, Qt::Key_Return, Qt::ShiftModifier);
        QCOMPARE(editor.document()->blockCount(), 2);
        QCOMPARE(state_of(editor), "ab\n|cd");
        QCOMPARE(editor.note_text(), "ab\ncd");
        // With "bc" selected, Shift plus keypad Enter replaces the selection with a break; a
        // single undo restores "abcd", so the replacement and the break form one undo step.
        set_state(editor, "a<bc>d");
        QTest::keyClick(&editor, Qt::Key_Enter, Qt::ShiftModifier | Qt::KeypadModifier);
        QCOMPARE(editor.note_text(), "a\nd");
        editor.undo();
        QCOMPARE(editor.note_text(), "abcd");
        // Read-only, the text stays as it is.
        editor.setReadOnly(true);
        QTest::keyClick(&editor, Qt::Key_Return, Qt::ShiftModifier);
        QCOMPARE(editor.note_text(), "abcd");
    }

    // The clipboard carries both HTML and plain text; only the plain text is inserted, and the
    // character before position 2, inside "bold", keeps the editor's normal font weight.
    void pasted_rich_text_arrives_plain()
    {
        MarkdownTextEdit editor;
        auto *mime = new QMimeData;
        mime->setHtml(QStringLiteral("<b>bold</b> <i>text</i>"));
        mime->setText(QStringLiteral("bold text"));
        QGuiApplication::clipboard()->setMimeData(mime);
        editor.paste();
        QCOMPARE(editor.toPlainText(), QStringLiteral("bold text"));
        QTextCursor bold(editor.document());
        bold.setPosition(2);
        QCOMPARE(bold.charFormat().fontWeight(), editor.font().weight());
    }

    // Laying out a long note whole costs seconds per open and per key near
    // its top; the lines far below the view wait until they are scrolled to.
    void long_text_is_laid_out_only_near_the_view()
    {
        // A note of 20000 lines is loaded, then waits give queued layout work time to run, so a
        // zero line count at block 10000 shows that block is really left unlaid until it is
        // scrolled into view.
        MarkdownTextEdit editor;
        editor.resize(500, 300);
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        QString text;
        for (int i = 0; i < 20000; ++i)
            text += QStringLiteral("line %1 of a long note\n").arg(i);
        editor.setPlainText(text);
        QTest::qWait(200);
        QTest::keyClick(&editor, Qt::Key_X);
        QTest::qWait(200);
        const QTextBlock middle = editor.document()->findBlockByNumber(10000);
        QVERIFY(editor.document()->firstBlock().layout()->lineCount() > 0);
        QCOMPARE(middle.layout()->lineCount(), 0);
        // Moving the caret to the middle block and making it visible scrolls there, after which
        // that block has lines.
        QTextCursor there(middle);
        editor.setTextCursor(there);
        editor.ensureCursorVisible();
        QTest::qWait(50);
        QVERIFY(middle.layout()->lineCount() > 0);
    }

    // Drawing, the caret and the underlines reuse the glyphs of a note of
    // ordinary length instead of shaping its lines again each time.
    void ordinary_note_keeps_its_glyphs_data()
    {
        // The "too long" row holds nine lines of KEEP_GLYPHS_UP_TO / 8 characters plus a line feed
        // each, so its length, 9 × (KEEP_GLYPHS_UP_TO / 8 + 1), passes the limit and no block may
        // keep its glyph cache.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("kept");
        // The "opened" text includes an empty block, and "lines typed" checks that blocks created
        // by Return also keep their cache.
        QTest::newRow("opened") << "alpha beta\ngamma\n\ndelta" << "" << true;
        QTest::newRow("lines typed") << "alpha beta\ngamma" << "x\ny" << true;
        const QString longer = QString(MarkdownTextEdit::KEEP_GLYPHS_UP_TO / 8, u'x') + u'\n';
        QTest::newRow("too long") << longer.repeated(9) << "" << false;
    }
    void ordinary_note_keeps_its_glyphs()
    {
        QFETCH(QString, text);
        QFETCH(QString, typed);
        QFETCH(bool, kept);
        MarkdownTextEdit editor;
        editor.setPlainText(text);
        editor.moveCursor(QTextCursor::End);
        // Empty parts are skipped and each typed line is followed by Return, so "x\ny" types two
        // lines and adds two blocks at the end of the text.
        for (const QString &line : typed.split(u'\n', Qt::SkipEmptyParts)) {
            type(editor, line);
            QTest::keyClick(&editor, Qt::Key_Return);
        }
        // Every block is checked, not only the first, so a block created later without the cache
        // setting fails the row.
        for (QTextBlock block = editor.document()->firstBlock(); block.isValid();
             block = block.next())
            QCOMPARE(block.layout()->cacheEnabled(), kept);
    }

    // In read-only mode, typing an opener inserts neither it nor a closer.
    void read_only_editor_is_not_changed()
    {
        MarkdownTextEdit editor;
        set_state(editor, "a|");
        editor.setReadOnly(true);
        type(editor, "(");
        QCOMPARE(editor.toPlainText(), QStringLiteral("a"));
    }

    // The '|' marks where the pointer goes; a tag also counts just after its last character, a
    // link made only of blanks does not count, and a tag inside a link still shows the hand.
    void pointer_shape_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Qt::CursorShape>("shape");
        QTest::newRow("on a tag") << "see #Ide|a here" << Qt::PointingHandCursor;
        QTest::newRow("just after a tag") << "see #Idea| here" << Qt::PointingHandCursor;
        QTest::newRow("plain words") << "see #Idea h|ere" << Qt::IBeamCursor;
        QTest::newRow("on a link") << "go [[Pl|an]] now" << Qt::PointingHandCursor;
        QTest::newRow("blank link") << "go [[ | ]] now" << Qt::IBeamCursor;
        QTest::newRow("tag inside a link") << "[[#ta|g]]" << Qt::PointingHandCursor;
        QTest::newRow("link after emoji") << EMOJI + EMOJI + " [[Pl|an]]" << Qt::PointingHandCursor;
        QTest::newRow("before link after emoji")
            << EMOJI + EMOJI + "|x [[Plan]]" << Qt::IBeamCursor;
    }
    void pointer_shape()
    {
        QFETCH(QString, text);
        QFETCH(Qt::CursorShape, shape);
        MarkdownTextEdit editor;
        editor.resize(500, 200);
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        // at is the index of '|' and the text is loaded with it removed, so at is also the
        // document position for the pointer.
        const int at = int(text.indexOf(QLatin1Char('|')));
        editor.setPlainText(text.remove(at, 1));
        // Start from the other shape so that the handler must set it.
        editor.viewport()->setCursor(shape == Qt::IBeamCursor ? Qt::PointingHandCursor
                                                              : Qt::IBeamCursor);
        // A move with no button held is delivered; it reaches the handler only because mouse
        // tracking is on.
        send_mouse(editor, QEvent::MouseMove, caret_point(editor, at), Qt::NoButton, Qt::NoButton);
        QCOMPARE(editor.viewport()->cursor().shape(), shape);
    }

    // An empty link or tag means that signal must not fire; tags arrive lower-cased, links
    // trimmed, and only the left button activates either.
    void release_activates_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("beyond_line_end");
        QTest::addColumn<int>("button");
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("tag");
        const int left = Qt::LeftButton;
        QTest::newRow("tag, lower-cased") << "see #Id|ea here" << false << left << ""
                                          << "idea";
        QTest::newRow("link, trimmed")
            << "go [[ Weekly Re|view ]] now" << false << left << "Weekly Review"
            << "";
        // The pointer at the boundary just before "[[" still activates the link that starts there.
        QTest::newRow("just before the link") << "go |[[Plan]]" << false << left << "Plan"
                                              << "";
        QTest::newRow("right button on link")
            << "go [[Pl|an]]" << false << int(Qt::RightButton) << ""
            << "";
        QTest::newRow("middle button on tag") << "#ta|g" << false << int(Qt::MiddleButton) << ""
                                              << "";
        QTest::newRow("blank link") << "[[ |  ]]" << false << left << ""
                                    << "";
        // When a tag sits inside a link, only the link fires, and it carries the text between the
        // brackets, "#tag".
        QTest::newRow("link beats tag") << "[[#ta|g]]" << false << left << "#tag"
                                        << "";
        // In "#a-#b" the pointer between '-' and '#' activates the first tag, whose name includes
        // the hyphen.
        QTest::newRow("first of touching tags") << "#a-|#b" << false << left << ""
                                                << "a-";
        // The pointer is moved past the end of the first line on the same height, and the tag that
        // ends the line is still activated.
        QTest::newRow("right of a line ending in a tag") << "x #end|\nnext" << true << left << ""
                                                         << "end";
        QTest::newRow("tag after emoji") << EMOJI + " #Sm|ile" << false << left << ""
                                         << "smile";
        QTest::newRow("plain text") << "hello wo|rld" << false << left << ""
                                    << "";
    }
    void release_activates()
    {
        QFETCH(QString, text);
        QFETCH(bool, beyond_line_end);
        QFETCH(int, button);
        QFETCH(QString, link);
        QFETCH(QString, tag);
        MarkdownTextEdit editor;
        editor.resize(500, 200);
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        const int at = int(text.indexOf(QLatin1Char('|')));
        editor.setPlainText(text.remove(at, 1));
        QPoint point = caret_point(editor, at);
        // Four pixels inside the viewport's right edge is beyond the short first line but still on
        // it.
        if (beyond_line_end)
            point.setX(editor.viewport()->width() - 4);
        QSignalSpy links(&editor, &MarkdownTextEdit::note_link_clicked);
        QSignalSpy tags(&editor, &MarkdownTextEdit::tag_clicked);
        // mouseClick sends a press and a release at the same point, so the press places the caret
        // before the release activates anything.
        QTest::mouseClick(editor.viewport(), Qt::MouseButton(button), {}, point);
        QCOMPARE(links.size(), link.isEmpty() ? 0 : 1);
        QCOMPARE(tags.size(), tag.isEmpty() ? 0 : 1);
        if (!link.isEmpty())
            QCOMPARE(links.at(0).at(0).toString(), link);
        if (!tag.isEmpty())
            QCOMPARE(tags.at(0).at(0).toString(), tag);
        if (button == Qt::LeftButton) // the press still places the caret
            QCOMPARE(editor.textCursor().position(), at);
    }

    // The press is at position 0 and the release at position 15, between the 'a' and 'r' of
    // "Target"; although the drag leaves a selection, releasing on the link still emits
    // note_link_clicked with "Target".
    void drag_ending_on_a_link_activates_it()
    {
        MarkdownTextEdit editor;
        editor.resize(500, 200);
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        editor.setPlainText("start here [[Target]]");
        QSignalSpy links(&editor, &MarkdownTextEdit::note_link_clicked);
        const QPoint from = caret_point(editor, 0);
        const QPoint to = caret_point(editor, 15);
        send_mouse(editor, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        send_mouse(editor, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
        QVERIFY(editor.textCursor().hasSelection());
        send_mouse(editor, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
        QCOMPARE(links.size(), 1);
        QCOMPARE(links.at(0).at(0).toString(), QStringLiteral("Target"));
    }
};

QTEST_MAIN(TestEditorInput)
#include "tst_editor_input.moc"
