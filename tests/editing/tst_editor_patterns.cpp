// The editor's text rules apart from the widget: spell-check candidates,
// note-link and tag hit testing over a line, and the auto-pairing decision.

#include "editing/editor.h"
#include "editing/editor_pairing.h"
#include "editing/editor_patterns.h"

#include <QtTest>

using editing::PairingAction;

// Qt Test can keep only registered types in a data column, so the optional title and the pairing
// result are declared as meta-types for QTest::addColumn and QFETCH.
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(PairingAction)

namespace {

// "word@start" for each candidate; the end must be start plus the word's length.
QStringList describe(const QList<editing::Misspelling> &candidates)
{
    QStringList out;
    for (const auto &c : candidates) {
        // The word's size is counted in UTF-16 code units, so a candidate whose end does not match
        // adds an extra entry, and the QCOMPARE against the expected list then fails.
        if (c.end - c.start != c.word.size())
            out << QStringLiteral("bad range for ") + c.word;
        // Offsets are UTF-16 code units into the whole text. An emoji takes two units, so in "😀
        // teh" the word starts at 3.
        out << QStringLiteral("%1@%2").arg(c.word).arg(c.start);
    }
    return out;
}

} // namespace

// Each slot named with a _data suffix fills the rows that Qt Test feeds, one at a time, to the
// slot of the same name without the suffix.
class TestEditorPatterns : public QObject {
    Q_OBJECT

private slots:
    void class_patterns_are_shared()
    {
        // Comparing addresses checks that the class member and the namespace constant are one
        // object.
        QCOMPARE(&MarkdownTextEdit::NOTE_LINK_PATTERN, &editing::NOTE_LINK_PATTERN);
        QVERIFY(MarkdownTextEdit::NOTE_LINK_PATTERN.isValid());
        for (const auto *p : {&editing::TAG_PATTERN, &editing::WORD_PATTERN, &editing::URL_PATTERN,
                              &editing::INLINE_CODE_PATTERN, &editing::HASHTAG_PATTERN})
            QVERIFY2(p->isValid(), qPrintable(p->errorString()));
        // PAIRS holds five pairs, with '(' opening the first and the single quote closing the
        // last.
        QCOMPARE(MarkdownTextEdit::PAIRS.size(), 5u);
        QCOMPARE(MarkdownTextEdit::PAIRS[0].first, u'(');
        QCOMPARE(MarkdownTextEdit::PAIRS[4].second, u'\'');
    }

    void note_link_pattern_captures_title_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("titles");
        QTest::newRow("plain") << "see [[Weekly Review]] and [[b]]"
                               << QStringList{"Weekly Review", "b"};
        // A title may not hold ']', so this text has no match at all. A leading extra '[' is kept
        // in the title, and "[[]]" fails because a title needs at least one character.
        QTest::newRow("no closing bracket inside") << "[[a]b]]" << QStringList{};
        QTest::newRow("opening bracket allowed") << "[[[x]]" << QStringList{"[x"};
        QTest::newRow("not across lines") << "[[a\nb]]" << QStringList{};
        QTest::newRow("empty") << "[[]]" << QStringList{};
    }
    void note_link_pattern_captures_title()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, titles);
        QStringList found;
        // globalMatch yields every non-overlapping match, and group 1 is the title between the
        // brackets.
        auto it = MarkdownTextEdit::NOTE_LINK_PATTERN.globalMatch(text);
        while (it.hasNext())
            found << it.next().captured(1);
        QCOMPARE(found, titles);
    }

    void spellcheck_candidates_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("empty") << "" << QStringList{};
        QTest::newRow("words and offsets")
            << "Hello world\nsecond" << QStringList{"Hello@0", "world@6", "second@12"};
        // Offsets index the raw string, so "\r\n" takes two units and "bb" starts at 3. The pair
        // still ends only one line.
        QTest::newRow("crlf counts as one break") << "a\r\nbb" << QStringList{"a@0", "bb@3"};
        // The fence lines and their info string are left out along with the fenced lines. "two"
        // starts at 27, after "```" ends at 26 and its newline.
        QTest::newRow("closed fence")
            << "one\n```python\nbad code\n```\ntwo" << QStringList{"one@0", "two@27"};
        QTest::newRow("unclosed fence hides the rest")
            << "one\n```\nbad\nmore" << QStringList{"one@0"};
        // A fence may be indented with spaces or a tab. Here a three-backtick line closes a block
        // opened by four backticks, so "shown" at 19 is examined.
        QTest::newRow("indented four-backtick fence")
            << "  ````\nhidden\n\t```\nshown" << QStringList{"shown@19"};
        // A line that starts with three backticks opens a block even when more backticks follow on
        // that line.
        QTest::newRow("inline code between fences opens a block")
            << "```code```\nhidden\n```\nshown" << QStringList{"shown@22"};
        QTest::newRow("tilde fence is text") << "~~~\nword\n~~~" << QStringList{"word@4"};
        // The code span covers offsets 4 to 15, so the next word starts at 16.
        QTest::newRow("inline code") << "use `code here` now" << QStringList{"use@0", "now@16"};
        QTest::newRow("unpaired backtick") << "a `bc de" << QStringList{"a@0", "bc@3", "de@6"};
        QTest::newRow("backticks on two lines never pair")
            << "a `b\nc` d" << QStringList{"a@0", "b@3", "c@5", "d@8"};
        QTest::newRow("lower-case address with trailing comma")
            << "see https://example.com/path, ok" << QStringList{"see@0", "ok@30"};
        QTest::newRow("www address with full stop") << "at www.example.org." << QStringList{"at@0"};
        QTest::newRow("upper-case scheme is examined")
            << "HTTPS://Example.com" << QStringList{"HTTPS@0", "Example@8", "com@16"};
        // The word that begins before the address is kept whole, while "site" and "com" are left
        // out.
        QTest::newRow("word running into an address")
            << "abcwww.site.com" << QStringList{"abcwww@0"};
        QTest::newRow("heading is examined") << "# Heading" << QStringList{"Heading@2"};
        QTest::newRow("hashtag is not") << "#projet here" << QStringList{"here@8"};
        // "def" is neither a tag nor a word to examine, because the hash follows a letter.
        QTest::newRow("hashtag after a word") << "abc#def" << QStringList{"abc@0"};
        QTest::newRow("words inside a note link")
            << "[[Meeting notse]]" << QStringList{"Meeting@2", "notse@10"};
        // A word keeps one inner apostrophe, straight or U+2019. "rock'n'roll" therefore splits at
        // its second apostrophe, and the trailing apostrophe of "dogs'" is dropped.
        QTest::newRow("apostrophes")
            << "don't l\u2019amour rock'n'roll dogs'"
            << QStringList{"don't@0", "l\u2019amour@6", "rock'n@14", "roll@21", "dogs@26"};
        // A number on its own yields no candidate.
        QTest::newRow("digits and underscore split words")
            << "abc123def snake_case 42" << QStringList{"abc@0", "def@6", "snake@10", "case@16"};
        QTest::newRow("non-decimal numerals belong to words")
            << "a\u00bdb" << QStringList{"a\u00bdb@0"};
        QTest::newRow("emoji before a word")
            << QString::fromUtf8("\xF0\x9F\x98\x80 teh \xF0\x9F\x98\x80teh")
            << QStringList{"teh@3", "teh@9"};
        // A lone surrogate is still counted as one unit, so "teh" starts at 2.
        QTest::newRow("lone surrogate keeps offsets")
            << QString(QChar(0xD800)) + QStringLiteral(" teh") << QStringList{"teh@2"};
    }
    void spellcheck_candidates()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, expected);
        QCOMPARE(describe(editing::spellcheck_candidates(text)), expected);
    }

    void tag_in_line_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("offset");
        QTest::addColumn<std::optional<QString>>("expected");
        const std::optional<QString> none;
        // Any caret offset from before the hash to just after the tag's last letter hits the tag,
        // and the result is lower-cased. Offset 6 is past the space.
        QTest::newRow("before the hash") << "#Idea here" << 0 << std::optional<QString>("idea");
        QTest::newRow("inside") << "#Idea here" << 3 << std::optional<QString>("idea");
        QTest::newRow("just after") << "#Idea here" << 5 << std::optional<QString>("idea");
        QTest::newRow("past it") << "#Idea here" << 6 << none;
        // Offset 3 is both the end of "#a-" and the start of "#b", and the earlier tag is
        // returned.
        QTest::newRow("first of two touching tags wins")
            << "#a-#b" << 3 << std::optional<QString>("a-");
        QTest::newRow("second tag") << "#a-#b" << 4 << std::optional<QString>("b");
        // A hash that follows a word character, or a second hash, starts no tag. A heading's hash
        // followed by a blank starts none either.
        QTest::newRow("hash after a word") << "abc#def" << 5 << none;
        QTest::newRow("double hash") << "##x" << 2 << none;
        QTest::newRow("heading") << "# Heading" << 0 << none;
        // Tags may hold underscores, hyphens, digits and non-ASCII letters, and every letter is
        // lower-cased.
        QTest::newRow("full lower-casing")
            << "#X_\u00c4RGER-2" << 4 << std::optional<QString>("x_\u00e4rger-2");
        QTest::newRow("after an emoji")
            << QString::fromUtf8("\xF0\x9F\x98\x80 #Tag") << 3 << std::optional<QString>("tag");
        // Offset 3 is the "x" here, since the emoji takes two units, and the tag lies beyond it.
        QTest::newRow("blank after an emoji")
            << QString::fromUtf8("\xF0\x9F\x98\x80 x #Tag") << 3 << none;
    }
    void tag_in_line()
    {
        QFETCH(QString, line);
        QFETCH(int, offset);
        QFETCH(std::optional<QString>, expected);
        QCOMPARE(editing::tag_in_line(line, offset), expected);
    }

    void note_link_in_line_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("offset");
        QTest::addColumn<std::optional<QString>>("expected");
        const std::optional<QString> none;
        const QString line = QStringLiteral("see [[ Weekly Review ]] now");
        // The link spans 4 to 23: "[[ Weekly Review ]]" is 19 units long. Offsets at either
        // bracket end hit it, and the title comes back trimmed with its case kept.
        QTest::newRow("before first bracket")
            << line << 4 << std::optional<QString>("Weekly Review");
        QTest::newRow("inside, case kept") << line << 10 << std::optional<QString>("Weekly Review");
        QTest::newRow("after last bracket")
            << line << 23 << std::optional<QString>("Weekly Review");
        QTest::newRow("outside") << line << 3 << none;
        QTest::newRow("outside after") << line << 24 << none;
        // A link holding only blanks gives an empty title, not no result.
        QTest::newRow("blanks only") << "[[   ]]" << 2 << std::optional<QString>("");
        // Inside a link the link wins, and the tag text stays in its title.
        QTest::newRow("tag inside a link") << "[[#tag]]" << 4 << std::optional<QString>("#tag");
        QTest::newRow("after an emoji")
            << QString::fromUtf8("\xF0\x9F\x98\x80[[Plan]]") << 2 << std::optional<QString>("Plan");
    }
    void note_link_in_line()
    {
        QFETCH(QString, line);
        QFETCH(int, offset);
        QFETCH(std::optional<QString>, expected);
        QCOMPARE(editing::note_link_in_line(line, offset), expected);
    }

    void pairing_action_data()
    {
        // "|" in text marks the caret.
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("selection");
        QTest::addColumn<QString>("text");
        QTest::addColumn<PairingAction>("expected");
        const int bs = Qt::Key_Backspace;
        const QString backspace = QStringLiteral("\b");
        const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
        const QString bold_a = QString::fromUtf8("\xF0\x9D\x90\x80"); // a letter outside the BMP
        QTest::newRow("opener in empty text")
            << int(Qt::Key_ParenLeft) << "(" << false << "|" << PairingAction::InsertPair;
        QTest::newRow("bracket before a letter")
            << int(Qt::Key_BracketLeft) << "[" << false << "|abc" << PairingAction::InsertPair;
        QTest::newRow("bracket after a letter")
            << int(Qt::Key_BraceLeft) << "{" << false << "abc|" << PairingAction::InsertPair;
        QTest::newRow("step over closer")
            << int(Qt::Key_ParenRight) << ")" << false << "(|)" << PairingAction::StepOver;
        QTest::newRow("closer at the end")
            << int(Qt::Key_ParenRight) << ")" << false << "(|" << PairingAction::PassOn;
        QTest::newRow("other closer")
            << int(Qt::Key_BraceRight) << "}" << false << "(|)" << PairingAction::PassOn;
        QTest::newRow("backspace in pair")
            << bs << backspace << false << "(|)" << PairingAction::DeletePair;
        // The quote pair counts as a pair for deletion too.
        QTest::newRow("backspace in quotes")
            << bs << backspace << false << "\"|\"" << PairingAction::DeletePair;
        QTest::newRow("backspace in mismatched pair")
            << bs << backspace << false << "(|]" << PairingAction::PassOn;
        QTest::newRow("backspace at the end")
            << bs << backspace << false << "()|" << PairingAction::PassOn;
        QTest::newRow("backspace at the start")
            << bs << backspace << false << "|()" << PairingAction::PassOn;
        // The decision follows the key code, so a backspace that brings no text still deletes the
        // pair.
        QTest::newRow("ctrl+backspace has no text")
            << bs << "" << false << "[|]" << PairingAction::DeletePair;
        // With a selection the key is left to the editor's own handling.
        QTest::newRow("backspace with selection")
            << bs << backspace << true << "(|)" << PairingAction::PassOn;
        QTest::newRow("backspace after emoji")
            << bs << backspace << false << emoji + "(|)" << PairingAction::DeletePair;
        QTest::newRow("closer before closer after emoji")
            << int(Qt::Key_BracketRight) << "]" << false << emoji + "[|]"
            << PairingAction::StepOver;
        // A selection with an opener wraps, while the same quote without a selection after a
        // letter is passed on.
        QTest::newRow("wrap") << int(Qt::Key_ParenLeft) << "(" << true << "ab|"
                              << PairingAction::Wrap;
        QTest::newRow("quote wraps after a letter")
            << int(Qt::Key_QuoteDbl) << "\"" << true << "ab|" << PairingAction::Wrap;
        QTest::newRow("quote after a letter")
            << int(Qt::Key_QuoteDbl) << "\"" << false << "a|" << PairingAction::PassOn;
        QTest::newRow("quote after a digit")
            << int(Qt::Key_QuoteDbl) << "\"" << false << "7|" << PairingAction::PassOn;
        // The character before the caret is read as a whole surrogate pair, so a letter outside
        // the BMP still blocks the pair.
        QTest::newRow("quote after a letter outside the BMP")
            << int(Qt::Key_QuoteDbl) << "\"" << false << bold_a + "|" << PairingAction::PassOn;
        // Only a letter or digit before the caret blocks a quote pair. An emoji, blank, line
        // start, underscore or combining mark does not.
        QTest::newRow("quote after an emoji")
            << int(Qt::Key_QuoteDbl) << "\"" << false << emoji + "|" << PairingAction::InsertPair;
        QTest::newRow("quote after a blank")
            << int(Qt::Key_QuoteDbl) << "\"" << false << "a |" << PairingAction::InsertPair;
        QTest::newRow("quote at line start")
            << int(Qt::Key_QuoteDbl) << "\"" << false << "a\n|" << PairingAction::InsertPair;
        QTest::newRow("quote after underscore")
            << int(Qt::Key_QuoteDbl) << "\"" << false << "_|" << PairingAction::InsertPair;
        QTest::newRow("quote after a combining mark")
            << int(Qt::Key_QuoteDbl) << "\"" << false << "e\u0301|" << PairingAction::InsertPair;
        QTest::newRow("apostrophe inside a word")
            << int(Qt::Key_Apostrophe) << "'" << false << "don|t" << PairingAction::PassOn;
        // When the character after the caret is the same closer, stepping over wins even with a
        // selection.
        QTest::newRow("apostrophe steps over apostrophe")
            << int(Qt::Key_Apostrophe) << "'" << true << "a|'" << PairingAction::StepOver;
        // Pairing applies only to a single typed character.
        QTest::newRow("text longer than one character")
            << 0 << "((" << false << "|" << PairingAction::PassOn;
        QTest::newRow("plain letter")
            << int(Qt::Key_A) << "a" << false << "(|)" << PairingAction::PassOn;
    }
    void pairing_action()
    {
        QFETCH(int, key);
        QFETCH(QString, typed);
        QFETCH(bool, selection);
        QFETCH(QString, text);
        QFETCH(PairingAction, expected);
        // Each row holds exactly one '|', so indexOf finds the caret, and removing the bar leaves
        // the text the caret sits in, counted in UTF-16 units.
        const qsizetype caret = text.indexOf(QLatin1Char('|'));
        text.remove(caret, 1);
        QCOMPARE(
            editing::pairing_action(key, typed, selection, editing::caret_neighbours(text, caret)),
            expected);
    }
};

// No application object is created, since the tests touch only static members and free functions,
// never a widget.
QTEST_APPLESS_MAIN(TestEditorPatterns)
#include "tst_editor_patterns.moc"
