/*
 * Tests the note-link helpers without a running application, each case a row that Qt Test feeds
 * from a _data slot into its test slot through QFETCH. rewrite_note_links scans markdown for
 * [[Title]] with editing::NOTE_LINK_PATTERN and hands each match to a callback that returns its
 * replacement text. The cases expect matches inside inline code or fenced blocks to be left alone.
 * note_link_markdown builds the escaped link a resolved title becomes, note_link_titles lists the
 * titles linked outside code, and note_id_from_url reads the note id back from such a link.
 */
#include "app/linkrewrite.h"
#include "editing/editor_patterns.h"

#include <QtTest>

#include <utility>

class TestLinkRewrite : public QObject {
    Q_OBJECT
private slots:
    void rewrite_data();
    void rewrite();
    void label_escapes_data();
    void label_escapes();
    void titles();
    void url_data();
    void url();
};

namespace {

// Resolves the titles "Plan" (id 7) and "a [b" (id 9), as the window does
// through the store: trimmed, ASCII case ignored.
QString resolve(const QRegularExpressionMatch &match)
{
    // Group 1 of the match is the text between the brackets; trimming it lets "[[  plan ]]"
    // resolve, and the label keeps the trimmed text with its own case, so it reads "plan".
    const QString title = match.captured(1).trimmed();
    // Two known titles with ids 7 and 9; the second holds a "[" to test escaping inside a label.
    const std::pair<const char *, qint64> known[] = {{"plan", 7}, {"a [b", 9}};
    for (const auto &[name, id] : known) {
        if (title.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return note_link_markdown(title, id);
    }
    // An unknown title returns the whole match, so "[[Nothing]]" stays in the text exactly as
    // written.
    return match.captured(0);
}

} // namespace

void TestLinkRewrite::rewrite_data()
{
    QTest::addColumn<QString>("markdown");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain link") << "See [[Plan]] now."
                                << "See [Plan](scrivelark-note:7) now.";
    QTest::newRow("spaces inside, label trimmed, case kept") << "[[  plan ]]"
                                                             << "[plan](scrivelark-note:7)";
    QTest::newRow("unresolved stays") << "[[Nothing]] and [[Plan]]"
                                      << "[[Nothing]] and [Plan](scrivelark-note:7)";
    QTest::newRow("inline code") << "`[[Plan]]` [[Plan]]"
                                 << "`[[Plan]]` [Plan](scrivelark-note:7)";
    QTest::newRow("single backtick leaves the rest") << "[[Plan]] ` [[Plan]]"
                                                     << "[Plan](scrivelark-note:7) ` [[Plan]]";
    QTest::newRow("fenced block") << "```js\n[[Plan]]\n```\n[[Plan]]\n"
                                  << "```js\n[[Plan]]\n```\n[Plan](scrivelark-note:7)\n";
    QTest::newRow("indented fence") << "   ```\n[[Plan]]\n   ```\n[[Plan]]"
                                    << "   ```\n[[Plan]]\n   ```\n[Plan](scrivelark-note:7)";
    // After a fence with no closing fence, the rest of the text counts as code: only the link
    // before the fence is rewritten.
    QTest::newRow("unclosed fence") << "[[Plan]]\n```\n[[Plan]]\n\n[[Plan]]"
                                    << "[Plan](scrivelark-note:7)\n```\n[[Plan]]\n\n[[Plan]]";
    // The captured title is "a [b"; in the label its "[" gets a backslash, written "\\[" in the
    // C++ literal.
    QTest::newRow("opening bracket in the text") << "[[a [b]]"
                                                 << "[a \\[b](scrivelark-note:9)";
    QTest::newRow("link across a line break is none") << "[[Pl\nan]]"
                                                      << "[[Pl\nan]]";
    // The fence still closes on a line ending in CR LF, and the CR LF breaks come out unchanged.
    QTest::newRow("CRLF line breaks kept") << "[[Plan]]\r\n```\r\n[[Plan]]\r\n"
                                           << "[Plan](scrivelark-note:7)\r\n```\r\n[[Plan]]\r\n";
    QTest::newRow("empty") << ""
                           << "";
}

void TestLinkRewrite::rewrite()
{
    QFETCH(QString, markdown);
    QFETCH(QString, expected);
    // resolve decides each match on its own, so one text can mix rewritten links with ones left
    // untouched.
    QCOMPARE(rewrite_note_links(markdown, editing::NOTE_LINK_PATTERN, resolve), expected);
}

void TestLinkRewrite::label_escapes_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("expected");
    // The literals double every backslash: the label x]y[z\w* becomes [x\]y\[z\\w\*] followed by
    // the link target.
    QTest::newRow("brackets and backslash") << "x]y[z\\w*"
                                            << "[x\\]y\\[z\\\\w\\*](scrivelark-note:12)";
    QTest::newRow("trailing backslash") << "dir\\"
                                        << "[dir\\\\](scrivelark-note:12)";
    QTest::newRow("html") << "<b>x</b>"
                          << "[\\<b\\>x\\<\\/b\\>](scrivelark-note:12)";
    QTest::newRow("emphasis") << "*x* _y_"
                              << "[\\*x\\* \\_y\\_](scrivelark-note:12)";
    // Each of the 32 ASCII punctuation characters gets a backslash in front of it, the backslash
    // included.
    QTest::newRow("every ASCII punctuation")
        << "!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~"
        << "[\\!\\\"\\#\\$\\%\\&\\'\\(\\)\\*\\+\\,\\-\\.\\/"
           "\\:\\;\\<\\=\\>\\?\\@\\[\\\\\\]\\^\\_\\`\\{\\|\\}\\~"
           "](scrivelark-note:12)";
    // Only ASCII punctuation is escaped; accented letters, digits and other symbols pass through
    // as they are.
    QTest::newRow("letters, digits, non-ASCII stay")
        << QString::fromUtf8("Año 2024 · ß")
        << QString::fromUtf8("[Año 2024 · ß](scrivelark-note:12)");
}

void TestLinkRewrite::label_escapes()
{
    QFETCH(QString, label);
    QFETCH(QString, expected);
    QCOMPARE(note_link_markdown(label, 12), expected);
}

void TestLinkRewrite::titles()
{
    // Distinct trimmed titles outside code, in first-seen order.
    const QString markdown =
        "[[ Plan ]] [[Other]]\n`[[Code]]`\n```\n[[Fenced]]\n```\n[[Plan]] [[plan]]";
    // "[[ Plan ]]" and "[[Plan]]" collapse into one entry after trimming, "plan" stays separate
    // because case counts here, and the titles inside code are skipped.
    QCOMPARE(note_link_titles(markdown, editing::NOTE_LINK_PATTERN),
             QStringList({"Plan", "Other", "plan"}));
}

void TestLinkRewrite::url_data()
{
    QTest::addColumn<QString>("url");
    // The test reads the optional through value_or(0), so an expected 0 means either no id or an
    // id of 0.
    QTest::addColumn<qint64>("expected"); // 0: ignored
    QTest::newRow("note id") << "scrivelark-note:42" << qint64(42);
    // Leading zeros are accepted and dropped: "007" gives 7.
    QTest::newRow("leading zeros") << "scrivelark-note:007" << qint64(7);
    QTest::newRow("web link") << "https://example.org/42" << qint64(0);
    QTest::newRow("other scheme") << "note:42" << qint64(0);
    QTest::newRow("not a number") << "scrivelark-note:abc" << qint64(0);
    // Only bare ASCII digits count: a "+" or "-" sign, a space, non-ASCII digits or a "//" before
    // the number each give no id.
    QTest::newRow("sign") << "scrivelark-note:+42" << qint64(0);
    QTest::newRow("negative") << "scrivelark-note:-42" << qint64(0);
    QTest::newRow("zero") << "scrivelark-note:0" << qint64(0);
    QTest::newRow("space") << "scrivelark-note:%2042" << qint64(0);
    QTest::newRow("other digits") << QString::fromUtf8("scrivelark-note:٤٢") << qint64(0);
    QTest::newRow("slashes") << "scrivelark-note://42" << qint64(0);
    QTest::newRow("empty") << "scrivelark-note:" << qint64(0);
    // A number too large for qint64 gives no id.
    QTest::newRow("too large") << "scrivelark-note:99999999999999999999" << qint64(0);
}

void TestLinkRewrite::url()
{
    QFETCH(QString, url);
    QFETCH(qint64, expected);
    const std::optional<qint64> id = note_id_from_url(QUrl(url));
    QCOMPARE(id.value_or(0), expected);
}

// QTEST_APPLESS_MAIN creates no QApplication, since these helpers work on strings and URLs only.
QTEST_APPLESS_MAIN(TestLinkRewrite)
#include "tst_linkrewrite.moc"
