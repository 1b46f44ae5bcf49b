/*
 * Tests unified_diff and unified_diff_with_kinds against exact expected lines, expected hunk
 * headers and random edits. parse reads a diff back into Hunk records, checking the two file
 * headers and that each later line is a hunk header or a prefixed line. apply then replays those
 * hunks over the old text, checking every line against both texts and the context and merge rules,
 * and returns the rebuilt new text. edit_distance gives the fewest changed lines by a
 * longest-common-subsequence table, so random_edits can check each diff is minimal. Both helpers
 * record failures and carry on, so callers check QTest::currentTestFailed afterwards.
 */
#include "history/unifieddiff.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QtTest>

#include <vector>

namespace {

// The compared text of a note: title, tags, an empty line, then the body.
QStringList note_lines(const QString &title, const QString &tags, const QStringList &body)
{
    // Worked: note_lines("Monday", "work", {"hello"}) gives four lines, which is why the
    // title-changed row's hunk is -1,4.
    return QStringList{title, tags, QString()} + body;
}

// One letter per line kind: F and T for the headers, @ for a hunk header,
// then the line prefixes " ", "-" and "+".
QString kind_letters(const QList<DiffLineKind> &kinds)
{
    // One letter per kind, in order, so the string lines up with structure_letters' reading of the
    // same diff.
    QString letters;
    for (const DiffLineKind kind : kinds) {
        switch (kind) {
        case DiffLineKind::FromHeader:
            letters += u'F';
            break;
        case DiffLineKind::ToHeader:
            letters += u'T';
            break;
        case DiffLineKind::HunkHeader:
            letters += u'@';
            break;
        case DiffLineKind::Unchanged:
            letters += u' ';
            break;
        case DiffLineKind::Removed:
            letters += u'-';
            break;
        case DiffLineKind::Added:
            letters += u'+';
            break;
        }
    }
    return letters;
}

// The same letters read from the diff's structure: the first two lines are
// the headers; after them a hunk's lines start with their prefix, so a line
// starting with "@@" can only be a hunk header.
QString structure_letters(const QStringList &diff)
{
    QString letters;
    for (qsizetype i = 0; i < diff.size(); ++i) {
        // Indexes 0 and 1 are the file headers of a non-empty diff; every later line has at least
        // its prefix character, so at(0) is defined.
        if (i < 2)
            letters += i == 0 ? u'F' : u'T';
        else if (diff.at(i).startsWith(QStringLiteral("@@")))
            letters += u'@';
        else
            letters += diff.at(i).at(0);
    }
    return letters;
}

// Gives stem1 to stemN, numbered from one so a line's text matches its 1-based number in a hunk
// header; a count of 0 gives an empty list.
QStringList numbered(int count, const QString &stem = QStringLiteral("line"))
{
    QStringList lines;
    for (int i = 1; i <= count; ++i)
        lines << stem + QString::number(i);
    return lines;
}

// One hunk read back from a diff: both ranges as a 0-based start and a length, and its lines with
// their prefixes.
struct Hunk {
    qsizetype from_start = 0; // 0-based index of the first line of the range
    qsizetype from_length = 0;
    // For an empty range this is the index at which lines would be inserted.
    qsizetype to_start = 0;
    qsizetype to_length = 0;
    QStringList lines;
};

// Reads a range of a hunk header back into a 0-based start and a length.
bool read_range(const QString &start_text, const QString &length_text, qsizetype &start,
                qsizetype &length)
{
    start = start_text.toLongLong();
    // When the optional length group did not take part, captured returns a null string and the
    // range is one line.
    if (length_text.isNull()) {
        length = 1;
        start -= 1;
        return start >= 0;
    }
    length = length_text.toLongLong();
    if (length == 0)
        return true; // an empty range names the line before it
    start -= 1;
    return length > 1 && start >= 0; // a one-line range is written without a length
}

// Parses the diff and checks its form; fails the running test on any fault.
QList<Hunk> parse(const QStringList &diff, const QString &from_label, const QString &to_label)
{
    QList<Hunk> hunks;
    // Equal texts give an empty diff, with no headers to check.
    if (diff.isEmpty())
        return hunks;
    // QVERIFY and QCOMPARE return from their function on failure, which needs a void function; an
    // immediately called lambda gives them one, records the failure and lets parse carry on.
    [&] {
        // Checked first so a shorter diff fails here and the lambda returns before at(1) is read.
        QVERIFY(diff.size() >= 3);
        QCOMPARE(diff.at(0), "--- " + from_label);
        QCOMPARE(diff.at(1), "+++ " + to_label);
    }();
    // Static so it is built once across the many calls from random_edits; both length groups are
    // optional, as in "@@ -1 +0,0 @@".
    static const QRegularExpression header(
        QStringLiteral("^@@ -(\\d+)(?:,(\\d+))? \\+(\\d+)(?:,(\\d+))? @@$"));
    for (qsizetype i = 2; i < diff.size(); ++i) {
        const QRegularExpressionMatch m = header.match(diff.at(i));
        if (m.hasMatch()) {
            Hunk hunk;
            const bool ok =
                read_range(m.captured(1), m.captured(2), hunk.from_start, hunk.from_length) &&
                read_range(m.captured(3), m.captured(4), hunk.to_start, hunk.to_length);
            if (!ok)
                qWarning("bad range in %s", qPrintable(diff.at(i)));
            // A bad range still yields a hunk, so later checks run on it with the failure already
            // recorded.
            [&] { QVERIFY(ok); }();
            hunks << hunk;
            continue;
        }
        [&] {
            QVERIFY2(!hunks.isEmpty(), "line before the first hunk header");
            QVERIFY2(!diff.at(i).isEmpty(), "line without a prefix");
            // Content such as "@@" or "- d" therefore appears as " @@" or "-- d" and is never
            // taken for a header.
            QVERIFY2(QStringLiteral(" -+").contains(diff.at(i).at(0)), qPrintable(diff.at(i)));
        }();
        // Guards last(): the check above only records its failure and does not stop the loop.
        if (!hunks.isEmpty())
            hunks.last().lines << diff.at(i);
    }
    return hunks;
}

// Checks every hunk against both texts and the context and merge rules, and
// returns the new text rebuilt from the old one and the hunks.
QStringList apply(const QStringList &from, const QStringList &to, const QList<Hunk> &hunks,
                  int context)
{
    // result is the new text rebuilt so far; at is the old-side index of the next line not yet
    // used.
    QStringList result;
    qsizetype at = 0;
    qsizetype previous_last_change = -1; // old-side index after the last change so far
    for (const Hunk &hunk : hunks) {
        // After any recorded failure at and result may be out of step, so later hunks are not
        // checked.
        if (QTest::currentTestFailed())
            return {};
        [&] {
            QVERIFY(hunk.from_start >= at);
            // The unchanged gap before a hunk is copied to both sides, so its length must be
            // equal: to_start minus new lines so far equals from_start minus old lines so far.
            QCOMPARE(hunk.to_start - result.size(), hunk.from_start - at);
        }();
        // Lines between hunks are copied from the old text; the final comparison with to catches a
        // wrong copy.
        result += from.mid(at, hunk.from_start - at);
        at = hunk.from_start;

        qsizetype old_count = 0, new_count = 0;
        qsizetype first_change = -1, last_change = -1; // old-side positions
        // run counts context lines since the last change, ending as the trailing context;
        // longest_inner_run keeps the longest run between two changes.
        qsizetype run = 0, longest_inner_run = 0;
        QChar previous = u' ';
        for (const QString &line : hunk.lines) {
            const QChar kind = line.at(0);
            const QString body = line.mid(1);
            // Within a block of changes removals come before additions, as the replaced-lines row
            // shows.
            [&] { QVERIFY2(!(previous == u'+' && kind == u'-'), "added line before removed"); }();
            previous = kind;
            if (kind == u' ') {
                // value rather than at keeps an index past the end of the old text from crashing.
                [&] { QCOMPARE(from.value(at), body); }();
                result << body;
                ++at;
                ++old_count;
                ++new_count;
                ++run;
                continue;
            }
            // The first change sets the leading context; any later change closes the run before it
            // as an inner run.
            if (first_change < 0)
                first_change = at;
            else
                longest_inner_run = std::max(longest_inner_run, run);
            run = 0;
            if (kind == u'-') {
                [&] { QCOMPARE(from.value(at), body); }();
                ++at;
                ++old_count;
            } else {
                // An added line must equal the new text at the position it is written to.
                [&] { QCOMPARE(to.value(result.size()), body); }();
                result << body;
                ++new_count;
            }
            // Old-side index just past this change: after the removed line, or where an addition
            // sits.
            last_change = at;
        }
        [&] {
            QVERIFY2(first_change >= 0, "hunk without a change");
            QCOMPARE(old_count, hunk.from_length);
            QCOMPARE(new_count, hunk.to_length);
            const qsizetype lead = first_change - hunk.from_start;
            // Worked, context 3: a first change at old index 1 allows only one line before it, so
            // the hunk must start at index 0.
            QCOMPARE(lead, std::min<qsizetype>(context, first_change));
            QCOMPARE(run, std::min<qsizetype>(context, from.size() - last_change));
            // More than twice the context between two changes means the hunk should have been
            // split.
            QVERIFY(longest_inner_run <= 2 * context);
            if (previous_last_change >= 0)
                QVERIFY(first_change - previous_last_change > 2 * context);
        }();
        previous_last_change = last_change;
    }
    // Lines after the last hunk are copied from the old text.
    result += from.mid(at);
    return result;
}

// Fewest added plus removed lines, by the textbook table.
qsizetype edit_distance(const QStringList &a, const QStringList &b)
{
    // lcs[i][j] is the longest common subsequence of a from i and b from j; the extra row and
    // column are zeros for empty suffixes.
    std::vector<std::vector<qsizetype>> lcs(a.size() + 1, std::vector<qsizetype>(b.size() + 1));
    for (qsizetype i = a.size() - 1; i >= 0; --i)
        for (qsizetype j = b.size() - 1; j >= 0; --j)
            lcs[i][j] =
                a.at(i) == b.at(j) ? lcs[i + 1][j + 1] + 1 : std::max(lcs[i + 1][j], lcs[i][j + 1]);
    // Worked: a b c d against a x y d share a and d, so 4 + 4 - 2 * 2 = 4 changed lines, two
    // removed and two added.
    return a.size() + b.size() - 2 * lcs[0][0];
}

qsizetype changed_lines(const QStringList &diff)
{
    qsizetype count = 0;
    // Starts after the file headers; hunk headers start with @ and context lines with a space, so
    // only changed lines count, even with content "- d" or "+ e".
    for (qsizetype i = 2; i < diff.size(); ++i)
        if (diff.at(i).startsWith(u'-') || diff.at(i).startsWith(u'+'))
            ++count;
    return count;
}

} // namespace

class TestUnifiedDiff : public QObject {
    Q_OBJECT
private slots:
    void exact_text_data();
    void exact_text();
    void hunk_headers_data();
    void hunk_headers();
    void random_edits();
    void long_dissimilar_texts();
};

void TestUnifiedDiff::exact_text_data()
{
    QTest::addColumn<QStringList>("from");
    QTest::addColumn<QStringList>("to");
    QTest::addColumn<QStringList>("diff");

    const QStringList hello = {"hello"};
    // Equal texts give an empty diff, without file headers either.
    QTest::newRow("equal") << note_lines("Monday", "work", hello)
                           << note_lines("Monday", "work", hello) << QStringList{};
    QTest::newRow("title changed")
        << note_lines("Monday", "work", hello) << note_lines("Tuesday", "work", hello)
        << QStringList{"--- old", "+++ new", "@@ -1,4 +1,4 @@", "-Monday", "+Tuesday",
                       " work",   " ",       " hello"};
    QTest::newRow("line added at the end")
        << note_lines("T", "work", hello) << note_lines("T", "work", {"hello", "world"})
        << QStringList{"--- old", "+++ new", "@@ -2,3 +2,4 @@", " work", " ", " hello", "+world"};
    QTest::newRow("replaced lines: removals first")
        << QStringList{"a", "b", "c", "d"} << QStringList{"a", "x", "y", "d"}
        << QStringList{"--- old", "+++ new", "@@ -1,4 +1,4 @@", " a", "-b", "-c", "+x", "+y", " d"};
    // An empty side's range is written 0,0.
    QTest::newRow("everything added")
        << QStringList{} << QStringList{"a", "b"}
        << QStringList{"--- old", "+++ new", "@@ -0,0 +1,2 @@", "+a", "+b"};
    // A one-line range drops its length.
    QTest::newRow("only line removed") << QStringList{"a"} << QStringList{}
                                       << QStringList{"--- old", "+++ new", "@@ -1 +0,0 @@", "-a"};
    // A removed "---" and an added "++" come out as "----" and "+++"; the latter equals a file
    // header's start, and only position tells them apart.
    QTest::newRow("markdown rules keep their prefixes")
        << QStringList{"t", "", "---"} << QStringList{"t", "", "++"}
        << QStringList{"--- old", "+++ new", "@@ -1,3 +1,3 @@", " t", " ", "----", "+++"};
}

void TestUnifiedDiff::exact_text()
{
    QFETCH(QStringList, from);
    QFETCH(QStringList, to);
    QFETCH(QStringList, diff);
    QCOMPARE(unified_diff(from, to, "old", "new"), diff);
}

void TestUnifiedDiff::hunk_headers_data()
{
    QTest::addColumn<QStringList>("from");
    QTest::addColumn<QStringList>("to");
    QTest::addColumn<QStringList>("headers");

    // A twelve-line body after the title, tag and empty lines: body line k is line k + 3.
    const QStringList body = numbered(12);
    // Prefixes "changed " to the given 1-based body lines of a copy of the body.
    auto changed = [&body](std::initializer_list<int> body_lines) {
        QStringList copy = body;
        for (int k : body_lines)
            copy[k - 1] = "changed " + copy[k - 1];
        return note_lines("T", "tags", copy);
    };
    const QStringList before = note_lines("T", "tags", body);
    QTest::newRow("seven unchanged lines apart: two hunks")
        << before << changed({2, 10}) << QStringList{"@@ -2,7 +2,7 @@", "@@ -10,6 +10,6 @@"};
    QTest::newRow("six unchanged lines apart: one hunk")
        << before << changed({2, 9}) << QStringList{"@@ -2,14 +2,14 @@"};
    QTest::newRow("one-line ranges")
        << QStringList{"a"} << QStringList{"b"} << QStringList{"@@ -1 +1 @@"};
    // Only two lines follow the insertion, so the trailing context is two.
    QTest::newRow("insertion at the start")
        << QStringList{"a", "b"} << QStringList{"new", "a", "b"} << QStringList{"@@ -1,2 +1,3 @@"};
    QTest::newRow("insertion within the text") << numbered(10) << [] {
        QStringList lines = numbered(10);
        lines.insert(5, "new");
        return lines;
    }() << QStringList{"@@ -3,6 +3,7 @@"};
    QTest::newRow("removal far from both ends") << numbered(20) << [] {
        QStringList lines = numbered(20);
        lines.removeAt(9);
        return lines;
    }() << QStringList{"@@ -7,7 +7,6 @@"};
    // line20 is replaced and line60 removed; the replacement keeps the counts equal, so the second
    // hunk starts at 57 on both sides.
    QTest::newRow("separate changes in a long text") << numbered(100) << [] {
        QStringList lines = numbered(100);
        lines[19] = "x";
        lines.removeAt(59);
        return lines;
    }() << QStringList{"@@ -17,7 +17,7 @@", "@@ -57,7 +57,6 @@"};
}

void TestUnifiedDiff::hunk_headers()
{
    QFETCH(QStringList, from);
    QFETCH(QStringList, to);
    QFETCH(QStringList, headers);
    const QStringList diff = unified_diff(from, to, "a", "b");
    // Only hunk headers match, since other lines after the file headers begin with a prefix.
    QCOMPARE(diff.filter(QRegularExpression("^@@ ")), headers);
    const QList<Hunk> hunks = parse(diff, "a", "b");
    // apply checks a context of three, the width these expected headers show.
    QCOMPARE(apply(from, to, hunks, 3), to);
}

// Random edits of random texts with many repeated lines, some of which look
// like diff lines themselves: the hunks rebuild the new text, obey the context
// and merge rules, change as few lines as possible, and every line's kind
// follows the diff's structure.
void TestUnifiedDiff::random_edits()
{
    // A fixed seed makes every round repeatable.
    QRandomGenerator random(20240310);
    // Few distinct words give many repeated lines, some looking like diff syntax; about one line
    // in three is "u" plus a number below 1000, mostly unique.
    const QStringList words = {"", "a", "b", "c", "- d", "+ e", "@@"};
    for (int round = 0; round < 400; ++round) {
        QStringList from;
        const int length = random.bounded(30);
        for (int i = 0; i < length; ++i)
            from << (random.bounded(3) == 0 ? "u" + QString::number(random.bounded(1000))
                                            : words.at(random.bounded(words.size())));
        QStringList to = from;
        const int edits = random.bounded(6);
        for (int e = 0; e < edits; ++e) {
            // at may equal the size, so an insertion can append while a removal or replacement
            // there is skipped; edits may also cancel out, leaving the texts equal.
            const qsizetype at = random.bounded(int(to.size()) + 1);
            const QString line = words.at(random.bounded(words.size()));
            switch (random.bounded(3)) {
            case 0:
                to.insert(at, line);
                break;
            case 1:
                if (at < to.size())
                    to.removeAt(at);
                break;
            default:
                if (at < to.size())
                    to[at] = line;
            }
        }
        // A context of 0 gives hunks with no context lines at all.
        const int context = random.bounded(4);
        const QStringList diff = unified_diff(from, to, "from", "to", context);
        const QList<Hunk> hunks = parse(diff, "from", "to");
        const QStringList rebuilt = apply(from, to, hunks, context);
        // Logs the inputs so a failing round can be reproduced; the next line ends the loop at
        // that round.
        if (QTest::currentTestFailed())
            qWarning() << "from" << from << "to" << to << "context" << context << diff;
        QVERIFY(!QTest::currentTestFailed());
        QCOMPARE(rebuilt, to);
        QCOMPARE(diff.isEmpty(), from == to);
        // Minimality: the changed lines equal the edit distance.
        QCOMPARE(changed_lines(diff), edit_distance(from, to));

        // The view's text and the kind of each of its lines.
        const DiffText shown = unified_diff_with_kinds(from, to, "from", "to", context);
        // The view's text is the diff's lines joined by single line breaks.
        QCOMPARE(shown.text, diff.join(u'\n'));
        QCOMPARE(kind_letters(shown.kinds), structure_letters(diff));
    }
}

// Texts too different for a minimal comparison within its work limit still
// give an exact diff, split at the lines they share once each.
void TestUnifiedDiff::long_dissimilar_texts()
{
    QRandomGenerator random(7);
    auto noise = [&random](int count) {
        QStringList lines;
        for (int i = 0; i < count; ++i)
            lines << QString::number(random.bounded(40));
        return lines;
    };
    // Each side is 8001 lines; the noise draws from only 40 numbers, so its lines repeat many
    // times, while "shared heading" appears once on each side.
    QStringList from = noise(4000) + QStringList{"shared heading"} + noise(4000);
    QStringList to = noise(4000) + QStringList{"shared heading"} + noise(4000);
    const QStringList diff = unified_diff(from, to, "a", "b");
    const QList<Hunk> hunks = parse(diff, "a", "b");
    QCOMPARE(apply(from, to, hunks, 3), to);
    // The heading appears as a context line, so the diff matched it across both sides.
    QVERIFY(diff.contains(" shared heading"));
}

// Nothing here runs an event loop, so no application object is created.
QTEST_APPLESS_MAIN(TestUnifiedDiff)
#include "tst_unifieddiff.moc"
