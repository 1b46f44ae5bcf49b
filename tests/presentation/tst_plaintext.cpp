/*
 * Checks that plain_tool_tip and literal_label show text exactly as written. The tool-tip rows mix
 * markup, entities, doubled blanks, line breaks and the empty string. Passing the result through
 * test_support::shown_tool_tip must give back the original. The label rows place "&" at the start,
 * middle and end, and doubled. The label must mark no mnemonic, and the icon text QAction derives
 * from it must equal the input.
 */
#include "presentation/plaintext.h"

#include <QAction>
#include <QKeySequence>
#include <QtTest>

#include "support/tooltip.h"

class TestPlainText : public QObject {
    Q_OBJECT
private slots:
    void tool_tip_shows_text_as_written_data();
    void tool_tip_shows_text_as_written();
    void label_shows_text_as_written_data();
    void label_shows_text_as_written();
};

void TestPlainText::tool_tip_shows_text_as_written_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("plain") << "Search for #ideas";
    QTest::newRow("markup") << "<b>bold</b> <img src=x>";
    QTest::newRow("markup with blanks and line breaks") << "<i>a</i>  two  spaces\n\nthird line";
    QTest::newRow("path") << "/tmp/<b>bold  two<b>";
    QTest::newRow("entity") << "<p>&amp; stays &amp;</p>";
    QTest::newRow("empty") << "";
}

void TestPlainText::tool_tip_shows_text_as_written()
{
    QFETCH(QString, text);
    const QString tip = plain_tool_tip(text);
    QCOMPARE(test_support::shown_tool_tip(tip), text);
    // Only text that Qt would treat as rich needs escaping; plain rows such as "Search for #ideas"
    // or "" must come back untouched.
    if (!Qt::mightBeRichText(text))
        QCOMPARE(tip, text); // nothing to escape: the text itself
}

void TestPlainText::label_shows_text_as_written_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("no ampersand") << "Ideas";
    QTest::newRow("inside") << "Q&A";
    QTest::newRow("first") << "&Work";
    QTest::newRow("last") << "Tom &";
    QTest::newRow("doubled") << "a && b";
    QTest::newRow("empty") << "";
}

// A title or word on a button or menu action marks no shortcut and loses no "&".
void TestPlainText::label_shows_text_as_written()
{
    QFETCH(QString, text);
    const QString label = literal_label(text);
    // An empty mnemonic means no Alt shortcut; "&Work" unescaped would mark W.
    QVERIFY(QKeySequence::mnemonic(label).isEmpty());
    QAction action(label);
    // QAction::iconText strips mnemonic ampersands from the action text, so getting the input back
    // proves each literal "&" survived.
    QCOMPARE(action.iconText(), text);
}

QTEST_MAIN(TestPlainText)
#include "tst_plaintext.moc"
