// The body's text kept in slices beside the editor's document: equal to
// note_text() after every kind of edit, and read from the document no
// further than each edit reaches.

#include "editing/documenttext.h"
#include "editing/editor.h"

#include <QClipboard>
#include <QRandomGenerator>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QtTest>

class TestDocumentText : public QObject {
    Q_OBJECT
private slots:
    void slices_join_to_the_text_data();
    void slices_join_to_the_text();
    void slices_follow_every_edit();
    void a_key_reads_only_what_it_changed();
    void slices_stay_bounded();
    void a_copy_keeps_its_text();
};

namespace {

QString random_piece(QRandomGenerator &random)
{
    static const QList<QString> pieces = {"word",
                                          " ",
                                          "\n",
                                          "\r\n",
                                          "\r",
                                          "\n\n",
                                          QString(QChar(0x2029)),
                                          QString(QChar(0x2028)),
                                          QString(QChar(0x00a0)),
                                          QString(QChar(0xfeff)),
                                          QString::fromUtf8("\xF0\x9F\x98\x80"),
                                          "[[link]]",
                                          "\u00e9t\u00e9",
                                          "\t"};
    return pieces[random.bounded(int(pieces.size()))];
}

void check_slices(MarkdownTextEdit &editor, int step)
{
    const TextSlices slices = editor.note_text_slices();
    const QString expected = editor.note_text();
    if (slices.size() != expected.size() || slices.joined() != expected)
        QFAIL(qPrintable(QStringLiteral("step %1: slices of %2 units against %3")
                             .arg(step)
                             .arg(slices.size())
                             .arg(expected.size())));
    // No slice outgrows the limit, nor is left a crumb beside others.
    for (const QString &slice : slices.slices())
        if (slice.size() > DocumentText::SLICE ||
            (slices.slices().size() > 1 && slice.size() < DocumentText::SLICE / 4))
            QFAIL(qPrintable(QStringLiteral("step %1: a slice of %2 units among %3")
                                 .arg(step)
                                 .arg(slice.size())
                                 .arg(slices.slices().size())));
}

} // namespace

void TestDocumentText::slices_join_to_the_text_data()
{
    QTest::addColumn<QString>("loaded");
    QTest::newRow("empty") << QString();
    QTest::newRow("one line") << "one line";
    QTest::newRow("block breaks of every kind") << "a\r\nb\rc\nd" + QString(QChar(0x2029)) + "e";
    QTest::newRow("kept characters") << QString::fromUtf16(u"\ufeffa\u00a0b\u2028c\u202f");
    QTest::newRow("exactly one slice") << QString(DocumentText::SLICE, u'x');
    QTest::newRow("one unit over a slice") << QString(DocumentText::SLICE + 1, u'x');
    QTest::newRow("many slices of lines") << QString("a line of a log\n").repeated(20000);
    QTest::newRow("surrogates across a slice end")
        << QString("a") + QString::fromUtf8("\xF0\x9F\x98\x80").repeated(DocumentText::SLICE);
}

void TestDocumentText::slices_join_to_the_text()
{
    QFETCH(QString, loaded);
    MarkdownTextEdit editor;
    editor.setPlainText(loaded);
    const TextSlices slices = editor.note_text_slices();
    QCOMPARE(slices.size(), editor.note_text().size());
    QCOMPARE(slices.joined(), editor.note_text());
}

void TestDocumentText::slices_follow_every_edit()
{
    // Random edits of the real editor: typed keys, text put in and taken out
    // through cursors, several changes in one edit block, undo and redo,
    // pasting, the text replaced and cleared. After each the slices equal
    // the text read from the document whole, and none needed that read.
    QRandomGenerator random(11);
    MarkdownTextEdit editor;
    editor.setPlainText("first words\nand more");
    QTextDocument *document = editor.document();
    const int whole_reads = document_text(document)->whole_reads();
    for (int step = 0; step < 4000; ++step) {
        const int size = document->characterCount() - 1;
        const int at = random.bounded(size + 1);
        QTextCursor cursor(document);
        switch (random.bounded(12)) {
        case 0:
        case 1: {
            QString inserted;
            for (int i = random.bounded(1, 6); i > 0; --i)
                inserted += random_piece(random);
            cursor.setPosition(at);
            cursor.insertText(inserted);
            break;
        }
        case 2:
            cursor.setPosition(at);
            cursor.setPosition(std::min(size, at + random.bounded(40)), QTextCursor::KeepAnchor);
            cursor.removeSelectedText();
            break;
        case 3: {
            // A selection replaced: one edit block.
            cursor.setPosition(at);
            cursor.setPosition(std::min(size, at + random.bounded(12)), QTextCursor::KeepAnchor);
            cursor.insertText(random_piece(random));
            break;
        }
        case 4: {
            // Changes far apart in one edit block, as one undo step.
            cursor.beginEditBlock();
            cursor.setPosition(at);
            cursor.setPosition(std::min(size, at + random.bounded(6)), QTextCursor::KeepAnchor);
            cursor.removeSelectedText();
            QTextCursor other(document);
            other.setPosition(random.bounded(document->characterCount()));
            other.insertText(random_piece(random) + random_piece(random));
            cursor.setPosition(random.bounded(document->characterCount()));
            cursor.insertBlock();
            cursor.endEditBlock();
            break;
        }
        case 5:
            document->undo();
            break;
        case 6:
            document->redo();
            break;
        case 7: {
            // Keys into the editor, auto-pairing on.
            QTextCursor caret = editor.textCursor();
            caret.setPosition(at);
            editor.setTextCursor(caret);
            static const QList<Qt::Key> keys = {
                Qt::Key_A,         Qt::Key_ParenLeft, Qt::Key_BracketLeft, Qt::Key_QuoteDbl,
                Qt::Key_Backspace, Qt::Key_Delete,    Qt::Key_Return,      Qt::Key_Space};
            const Qt::Key key = keys[random.bounded(int(keys.size()))];
            QString text;
            if (key == Qt::Key_A)
                text = "a";
            else if (key == Qt::Key_ParenLeft)
                text = "(";
            else if (key == Qt::Key_BracketLeft)
                text = "[";
            else if (key == Qt::Key_QuoteDbl)
                text = "\"";
            else if (key == Qt::Key_Space)
                text = " ";
            QTest::keyClick(&editor, key, Qt::NoModifier);
            if (!text.isEmpty())
                QTest::keyClicks(&editor, text);
            break;
        }
        case 8: {
            QTextCursor caret = editor.textCursor();
            caret.setPosition(at);
            caret.setPosition(std::min(size, at + random.bounded(30)), QTextCursor::KeepAnchor);
            editor.setTextCursor(caret);
            QGuiApplication::clipboard()->setText(random_piece(random) + "pasted\nlines" +
                                                  random_piece(random));
            editor.paste();
            break;
        }
        case 9:
            cursor.setPosition(at);
            cursor.insertBlock();
            break;
        case 10:
            // Now and then a new text, of several slices or of none.
            if (random.bounded(30) == 0)
                editor.setPlainText(random.bounded(2) ? QString("x one\r\ny two ").repeated(9000)
                                                      : QString());
            else if (random.bounded(60) == 0)
                editor.clear();
            break;
        default:
            // A long span put in past the start, as a body filled in slices is.
            if (random.bounded(20) == 0) {
                cursor.setPosition(at);
                cursor.insertText(QString("ab\u00a0cd\nef ").repeated(9000));
            }
            break;
        }
        check_slices(editor, step);
    }
    QCOMPARE(document_text(document)->whole_reads(), whole_reads);
}

void TestDocumentText::a_key_reads_only_what_it_changed()
{
    // A long body: a key typed, deleted, a pair made, each reads the few
    // characters it put in, whatever the body's length; so does a save's
    // taking of the text.
    MarkdownTextEdit editor;
    const QString body = QString("12:00:01 a line of the log\n").repeated(40000);
    editor.setPlainText(body);
    QTextCursor middle = editor.textCursor();
    middle.setPosition(int(body.size() / 2));
    editor.setTextCursor(middle);
    const qsizetype before = editor.text_units_read();
    QTest::keyClicks(&editor, "x(");
    QTest::keyClick(&editor, Qt::Key_Backspace);
    QTest::keyClick(&editor, Qt::Key_Return);
    const TextSlices slices = editor.note_text_slices();
    QVERIFY2(editor.text_units_read() - before < 16,
             qPrintable(QString::number(editor.text_units_read() - before)));
    QCOMPARE(slices.size(), body.size() + 2);
    // The reference read costs the whole text, and is counted too.
    const QString text = editor.note_text();
    QCOMPARE(slices.joined(), text);
    QVERIFY(editor.text_units_read() - before >= body.size());
}

void TestDocumentText::slices_stay_bounded()
{
    // Typing that grows a slice past its limit splits it; deleting merges
    // what is left into a neighbour. No slice outgrows the limit, and none
    // is left as a crumb between two others.
    MarkdownTextEdit editor;
    editor.setPlainText(QString("word\n").repeated(4 * DocumentText::SLICE / 5));
    QTextCursor cursor(editor.document());
    cursor.setPosition(DocumentText::SLICE / 2);
    for (int i = 0; i < DocumentText::SLICE / 64; ++i)
        cursor.insertText(QString("y\n").repeated(32));
    cursor.setPosition(10);
    cursor.setPosition(3 * DocumentText::SLICE, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    check_slices(editor, 0);
    cursor.setPosition(0);
    cursor.setPosition(editor.document()->characterCount() - 2, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    check_slices(editor, 1);
    QCOMPARE(editor.note_text_slices().slices().size(), 1);
}

void TestDocumentText::a_copy_keeps_its_text()
{
    // A save's copy is read on another thread while typing goes on: later
    // edits leave it as it was taken.
    MarkdownTextEdit editor;
    const QString body = QString("a line\n").repeated(30000);
    editor.setPlainText(body);
    const TextSlices taken = editor.note_text_slices();
    QTextCursor cursor(editor.document());
    cursor.setPosition(5);
    cursor.insertText("typed");
    cursor.setPosition(body.size() - 3);
    cursor.deletePreviousChar();
    QCOMPARE(taken.joined(), body);
    QCOMPARE(editor.note_text_slices().joined(), editor.note_text());
}

QTEST_MAIN(TestDocumentText)
#include "tst_documenttext.moc"
