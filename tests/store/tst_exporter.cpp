/*
 * Checks the Markdown export of notes. It covers the text note_markdown makes (front matter of id,
 * quoted title, tags, both times and the two flags, then the body), the file names safe_filename
 * derives from titles, export_note writing one file, and backup_markdown writing every note into a
 * new folder named after the backup time. Notes come from sample, which fixes both timestamps, and
 * every backup uses BACKUP_TIME or a time just after it. Written files are read back and compared
 * with note_markdown, so a change of format shows only in the markdown rows.
 */
#include "common/errors.h"
#include "store/exporter.h"

#include <QtTest>

namespace {

// Returns a marker text instead of failing when the file cannot be opened, so a missing file shows
// up as a mismatch in the comparison.
QString read_file(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("<unreadable>");
    return QString::fromUtf8(file.readAll());
}

// Every sample note has the same created and updated times; only id, title, tags, body and the two
// flags vary.
Note sample(qint64 id, const QString &title, const QString &tags = QString(),
            const QString &body = QString(), int pinned = 0, int archived = 0)
{
    return Note(id, title, tags, body, "2024-05-01T10:00:00+00:00", "2024-05-02T11:30:00+00:00",
                pinned, archived);
}

// A fixed instant in UTC; the backup folder name is derived from it in local time.
const QDateTime BACKUP_TIME(QDate(2024, 3, 9), QTime(7, 5, 3), QTimeZone::utc());

} // namespace

class TestExporter : public QObject {
    Q_OBJECT
private slots:
    void markdown_data();
    void markdown();
    void safe_filename_data();
    void safe_filename();
    void names_fit_the_file_system_data();
    void names_fit_the_file_system();
    void export_writes_and_replaces();
    void export_failures();
    void backup_folder();
    void backup_in_the_same_second();
    void backup_of_nothing();
};

void TestExporter::markdown_data()
{
    QTest::addColumn<Note>("note");
    QTest::addColumn<QString>("text");
    const QString times = "created: 2024-05-01T10:00:00+00:00\n"
                          "updated: 2024-05-02T11:30:00+00:00\n";
    // With an empty body, the closing line of the front matter is followed by one blank line and
    // nothing else.
    QTest::newRow("empty body") << sample(7, "Plain")
                                << "---\nid: 7\ntitle: \"Plain\"\ntags: []\n" + times +
                                       "pinned: false\narchived: false\n---\n\n";
    // A body without a final line feed gets one; flag values of 1 are written as true.
    QTest::newRow("body without final line feed")
        << sample(8, "B", "", "one line", 1, 1)
        << "---\nid: 8\ntitle: \"B\"\ntags: []\n" + times +
               "pinned: true\narchived: true\n---\n\none line\n";
    QTest::newRow("body ending with two line feeds kept")
        << sample(9, "C", "", "a\n\n")
        << "---\nid: 9\ntitle: \"C\"\ntags: []\n" + times +
               "pinned: false\narchived: false\n---\n\na\n\n";
    // Tags are split on commas and spaces, the # is dropped, and names are lowered and kept once
    // in first-seen order. "Work, #IDEAS work q&a" gives work, ideas, q&a.
    QTest::newRow("tags normalised") << sample(10, "T", "Work, #IDEAS work q&a")
                                     << "---\nid: 10\ntitle: \"T\"\ntags: [\"work\", \"ideas\", "
                                        "\"q&a\"]\n" +
                                            times + "pinned: false\narchived: false\n---\n\n";
    QTest::newRow("escapes")
        << sample(11,
                  QString::fromUtf16(u"Say \"hi\"\\\t\b\f\r\n\x01\x1f\x7f/\u00e9\u2028\U0001F600"),
                  QString::fromUtf16(u"caf\u00e9 \"x\""), QString::fromUtf16(u"\u00e9\r\n"))
        << QString::fromUtf16(u"---\nid: 11\ntitle: \"Say \\\"hi\\\"\\\\\\t\\b\\f\\r\\n\\u0001"
                              u"\\u001f\x7f/\u00e9\u2028\U0001F600\"\n"
                              u"tags: [\"caf\u00e9\", \"\\\"x\\\"\"]\n") +
               times + QString::fromUtf16(u"pinned: false\narchived: false\n---\n\n\u00e9\r\n");
}

void TestExporter::markdown()
{
    QFETCH(Note, note);
    QFETCH(QString, text);
    QCOMPARE(note_markdown(note), text);
}

void TestExporter::safe_filename_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("name");
    const QString letters79 = QString(79, 'x');
    // Each reserved or control character becomes one hyphen. Spaces, full stops and hyphens are
    // then trimmed from both ends, and .md is added: "a?*" becomes "a--" and then "a".
    QTest::newRow("colon and slash") << "Meeting: 3/4"
                                     << "Meeting- 3-4.md";
    QTest::newRow("full stops trimmed") << "...notes..."
                                        << "notes.md";
    QTest::newRow("hyphens trimmed") << "-- plan --"
                                     << "plan.md";
    QTest::newRow("replaced then trimmed") << "a?*"
                                           << "a.md";
    QTest::newRow("backslashes") << "C:\\temp\\x"
                                 << "C--temp-x.md";
    QTest::newRow("every reserved character") << "a<>:\"/\\|?*b"
                                              << "a---------b.md";
    // The tab counts as a control character here, so it also becomes a hyphen rather than a space.
    QTest::newRow("control characters") << QString("a\x01\x1f"
                                                   "b\tc")
                                        << "a--b-c.md";
    // When trimming leaves nothing, the name is Untitled.md.
    QTest::newRow("only trimmed characters") << " .-. - "
                                             << "Untitled.md";
    QTest::newRow("empty") << ""
                           << "Untitled.md";
    QTest::newRow("no-break space kept as space")
        << QString::fromUtf16(u"\u00a0Plan") << " Plan.md";
    // A run of any white space, including em space, ideographic space and the line and paragraph
    // separators, becomes one space. A leading no-break space survives the trim and becomes an
    // ordinary space.
    QTest::newRow("white space runs")
        << QString::fromUtf16(u"a \u2003\u3000b\u2028\u2029c") << "a b c.md";
    QTest::newRow("zero-width space is no space")
        << QString::fromUtf16(u"a\u200bb") << QString::fromUtf16(u"a\u200bb.md");
    // The cut keeps 80 code points: 79 x's and the space. The space the cut leaves at the end is
    // not trimmed afterwards.
    QTest::newRow("cut after 80 code points") << letters79 + " yz" << letters79 + " .md";
    // The emoji is the 80th code point but takes two UTF-16 units; it is kept whole and z is cut.
    QTest::newRow("surrogate pair at the cut") << letters79 + QString::fromUtf16(u"\U0001F600z")
                                               << letters79 + QString::fromUtf16(u"\U0001F600.md");
    // Here the emoji would be the 81st code point, so it is dropped whole rather than split.
    QTest::newRow("surrogate pair just past the cut")
        << QString(80, 'x') + QString::fromUtf16(u"\U0001F600") << QString(80, 'x') + ".md";
    // Trimming comes before the cut, so a full stop the cut leaves at the end stays, giving
    // "..md".
    QTest::newRow("cut may leave a full stop") << letters79 + ".tail" << letters79 + "..md";
    // Bidirectional controls would let a name read other than it is ("exe.gpj" shown as "jpg.exe").
    QTest::newRow("right-to-left override left out")
        << QString::fromUtf16(u"photo\u202Egpj.exe") << "photogpj.exe.md";
    QTest::newRow("every bidirectional control left out")
        << QString::fromUtf16(u"a\u202Ab\u202Bc\u202Cd\u202De\u202Ef\u2066g\u2067h\u2068i\u2069j")
        << "abcdefghij.md";
    // The controls are removed first, so the space and full stop they hid at the ends are then
    // trimmed.
    QTest::newRow("left out before the ends are trimmed")
        << QString::fromUtf16(u"\u2067 notes.\u202C") << "notes.md";
    QTest::newRow("only bidirectional controls")
        << QString::fromUtf16(u"\u202E\u2066") << "Untitled.md";
    QTest::newRow("directional marks left out")
        << QString::fromUtf16(u"a\u200Eb\u200Fc\u061Cd") << "abcd.md";
    QTest::newRow("marks left out before the ends are trimmed")
        << QString::fromUtf16(u"\u200F. notes \u061C") << "notes.md";
    // The zero-width joiner U+200D is kept, like the zero-width space above.
    QTest::newRow("joiners are no bidirectional controls")
        << QString::fromUtf16(u"a\u200Db") << QString::fromUtf16(u"a\u200Db.md");
}

void TestExporter::safe_filename()
{
    QFETCH(QString, title);
    QFETCH(QString, name);
    QCOMPARE(::safe_filename(title), name);
}

void TestExporter::names_fit_the_file_system_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("name");
    // 80 characters of three bytes: the name must shrink to stay within the limit.
    QTest::newRow("three-byte characters")
        << QString(90, QChar(0x20ac)) << QString(79, QChar(0x20ac)) + ".md";
    // The expected names stay within 240 UTF-8 bytes: 79 euro signs take 237 bytes and ".md" takes
    // 3 more, while 80 would make 243.
    QString emoji;
    for (int i = 0; i < 80; ++i)
        emoji += QString::fromUtf16(u"\U0001F600");
    QString kept;
    for (int i = 0; i < 59; ++i)
        kept += QString::fromUtf16(u"\U0001F600");
    // 59 emoji take 236 bytes, and with ".md" 239; a 60th would reach 243, so the cut stops
    // between whole surrogate pairs.
    QTest::newRow("four-byte characters, cut between pairs") << emoji << kept + ".md";
}

void TestExporter::names_fit_the_file_system()
{
    QFETCH(QString, title);
    QFETCH(QString, name);
    const QString result = ::safe_filename(title);
    QCOMPARE(result, name);
    QTemporaryDir dir;
    const Note note = sample(1234567, title, "", "x");
    // The file can be written, also with the backup's id prefix.
    QCOMPARE(export_note(note, dir.filePath(result)), dir.filePath(result));
    // The backup adds a ten-byte "1234567 - " prefix. Its file name must still stay within 240
    // bytes, so the title part is cut further than in the plain name.
    const QString folder = backup_markdown({note}, dir.path(), BACKUP_TIME);
    const QStringList files = QDir(folder).entryList(QDir::Files);
    QCOMPARE(files.size(), 1);
    QVERIFY(files[0].startsWith("1234567 - "));
    QVERIFY(files[0].toUtf8().size() <= 240);
    QCOMPARE(read_file(QDir(folder).filePath(files[0])), note_markdown(note));
}

void TestExporter::export_writes_and_replaces()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("new/folders/note.md");
    // Missing parent folders are created, and the returned path is the one given.
    QCOMPARE(export_note(sample(1, "First", "", "one"), path), path);
    QCOMPARE(read_file(path), note_markdown(sample(1, "First", "", "one")));
    // Writing again to the same path replaces the file; the folder must still hold only that one
    // file afterwards.
    export_note(sample(2, "Second"), path);
    QCOMPARE(read_file(path), note_markdown(sample(2, "Second")));
    QCOMPARE(QDir(dir.filePath("new/folders")).entryList(QDir::Files), QStringList{"note.md"});
}

void TestExporter::export_failures()
{
    QTemporaryDir dir;
    QFile blocker(dir.filePath("blocker"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.write("keep");
    blocker.close();
    // A folder in the way of the file, and a file in the way of a folder.
    QVERIFY(QDir(dir.path()).mkdir("folder.md"));
    // folder.md is a folder standing where the file should be written.
    QVERIFY_THROWS_EXCEPTION(FileSystemError,
                             export_note(sample(1, "x"), dir.filePath("folder.md")));
    try {
        // blocker is a plain file standing where a folder is needed. The error message must name
        // it, and its content must stay as written.
        export_note(sample(1, "x"), dir.filePath("blocker/note.md"));
        QFAIL("no error");
    } catch (const FileSystemError &error) {
        QVERIFY2(error.message().contains("blocker"), qPrintable(error.message()));
    }
    QCOMPARE(read_file(dir.filePath("blocker")), QString("keep"));
    // A backup whose destination is a file fails the same way.
    QVERIFY_THROWS_EXCEPTION(FileSystemError,
                             backup_markdown({}, dir.filePath("blocker"), BACKUP_TIME));
}

void TestExporter::backup_folder()
{
    QTemporaryDir dir;
    // Two notes share a title, so only the id prefix keeps their files apart. Ids 7 and 42 are
    // padded to six digits, and 1234567 keeps all seven.
    const QList<Note> notes = {sample(42, "Same", "a"), sample(1234567, "Other: one", "", "b"),
                               sample(7, "Same", "", "", 0, 1)};
    const QString destination = dir.filePath("chosen/deeper");
    // Destination folders that do not exist yet are created.
    const QString folder = backup_markdown(notes, destination, BACKUP_TIME);
    // The name uses local time; the tests run one hour east of UTC.
    const QString expected_name =
        "Scrivelark Backup " + BACKUP_TIME.toLocalTime().toString("yyyy-MM-dd_HH-mm-ss");
    QCOMPARE(folder, QDir(destination).filePath(expected_name));
    QCOMPARE(QDir(folder).entryList(QDir::Files, QDir::Name),
             (QStringList{"000007 - Same.md", "000042 - Same.md", "1234567 - Other- one.md"}));
    for (const Note &note : notes) {
        // Rebuilds each file name from the zero-padded id, " - " and safe_filename of the title.
        const QString file =
            QDir(folder).filePath(QStringLiteral("%1 - ").arg(note.id(), 6, 10, QLatin1Char('0')) +
                                  ::safe_filename(note.title()));
        QCOMPARE(read_file(file), note_markdown(note));
    }
    // Archived notes are backed up as well, with their flag in the front matter.
    QVERIFY(read_file(QDir(folder).filePath("000007 - Same.md")).contains("archived: true\n"));
}

void TestExporter::backup_in_the_same_second()
{
    QTemporaryDir dir;
    const QString first = backup_markdown({sample(1, "One")}, dir.path(), BACKUP_TIME);
    try {
        // Half a second later gives the same folder name as the first backup. The call must throw
        // rather than write into that folder, which keeps only its first file and stays the only
        // folder.
        backup_markdown({sample(2, "Two")}, dir.path(), BACKUP_TIME.addMSecs(500));
        QFAIL("second backup succeeded");
    } catch (const FileSystemError &error) {
        QVERIFY2(error.message().contains("exists"), qPrintable(error.message()));
    }
    QCOMPARE(QDir(first).entryList(QDir::Files), QStringList{"000001 - One.md"});
    QCOMPARE(QDir(dir.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 1);
    // A second later it works.
    QVERIFY(backup_markdown({}, dir.path(), BACKUP_TIME.addSecs(1)) != first);
}

void TestExporter::backup_of_nothing()
{
    QTemporaryDir dir;
    // Even with no notes, a folder is made and stays empty.
    const QString folder = backup_markdown({}, dir.path(), BACKUP_TIME);
    QVERIFY(QFileInfo(folder).isDir());
    QVERIFY(QDir(folder).isEmpty());
}

QTEST_APPLESS_MAIN(TestExporter)
#include "tst_exporter.moc"
