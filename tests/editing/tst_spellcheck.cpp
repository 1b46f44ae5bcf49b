/*
 * Tests the offline spellchecker from end to end: reading gzip-compressed JSON word lists from the
 * folder set by spell::set_word_list_folder, reading and appending the per-language personal word
 * file, the number grammar, diacritic stripping, finding unknown words, ranking suggestions, and
 * learning new words. initTestCase writes an English and a Spanish fixture list into one shared
 * folder for the whole run, and init gives each test a fresh temporary home for personal files.
 * Tests that need another list point the folder at their own temporary directory and then point it
 * back, so later tests find the fixtures again. Failures are checked by exception type and, where
 * it matters, by exact message.
 */
#include "common/errors.h"
#include "common/folders.h"
#include "common/text.h"
#include "editing/spellcheck.h"
#include "editing/spellengine.h"
#include "editing/spellwordlist.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include "support/gzip.h"

#include <zlib.h>

namespace {

using test_support::gzip;

// Creates any missing parent folders first, so a path under a folder that does not exist yet can
// still be written. A failed check returns from this helper only; the calling test goes on but is
// already marked failed.
void write_file(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Gives an empty array when the file cannot be opened, so a missing file compares equal to an
// empty one.
QByteArray read_file(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The English fixture: "thn" is one edit from the, ten and then; "cafe" from
// café and cafes; the non-BMP letter checks that edits count code points.
const QByteArray ENGLISH = QByteArray(R"({"the": 100, "ten": 10, "then": 20, "hello": 3,)"
                                      R"( "café": 5, "cafes": 50, "inf": 9, "x𝒜yz": 4})");

// A Spanish fixture whose words have non-ASCII letters after ASCII ones.
const QByteArray SPANISH = QByteArray(R"({"españa": 50, "espacia": 5, "café": 4, "straße": 6,)"
                                      R"( "οδος": 3})");

// unknown() returns a set, so expected lists are turned into sets and their order does not matter.
QSet<QString> set_of(const QStringList &words)
{
    return QSet<QString>(words.begin(), words.end());
}

} // namespace

// Every slot but the last reads the shared fixture lists; a slot that swaps the list folder sets
// it back before it ends.
class TestSpellCheck : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void available_languages_are_the_table();
    void unsupported_language_is_refused_data();
    void unsupported_language_is_refused();
    void missing_list_names_the_language();
    void unusable_list_is_a_typed_error_data();
    void unusable_list_is_a_typed_error();
    void list_with_several_gzip_members_loads();
    void list_expanding_past_the_limit_is_refused();
    void expanded_size_limit_is_exact();
    void list_content_is_read_data();
    void list_content_is_read();

    void personal_file_is_parsed_data();
    void personal_file_is_parsed();
    void missing_personal_file_creates_nothing();
    void personal_file_that_is_not_utf8_fails();

    void number_grammar_data();
    void number_grammar();
    void diacritics_removed_data();
    void diacritics_removed();
    void unknown_words_data();
    void unknown_words();

    void suggestions_data();
    void suggestions();
    void edits_cover_every_kind_once_data();
    void edits_cover_every_kind_once();
    void capitals_with_non_ascii_letters_data();
    void capitals_with_non_ascii_letters();
    void candidates_keep_a_leading_byte_order_mark();

    void add_learns_and_appends();
    void add_keeps_file_when_line_exists_data();
    void add_keeps_file_when_line_exists();
    void add_of_blank_does_nothing();
    void add_widens_length_and_alphabet();
    void add_failure_keeps_the_word();

    void personal_folder_follows_app_data();

private:
    // Holds the fixture lists for the whole run and is removed when the test object is destroyed.
    QTemporaryDir _lists;
    // Replaced in init before each test, which deletes the previous folder, so every test starts
    // with no personal files.
    std::unique_ptr<QTemporaryDir> _home;
    // Personal files go under a "dictionaries" subfolder, so tests can check whether a checker
    // created that folder.
    QString personal(const QString &name = QStringLiteral("personal-en.txt")) const
    {
        return _home->filePath(QStringLiteral("dictionaries/") + name);
    }
};

void TestSpellCheck::initTestCase()
{
    QVERIFY(_lists.isValid());
    write_file(_lists.filePath("en.json.gz"), gzip(ENGLISH));
    write_file(_lists.filePath("es.json.gz"), gzip(SPANISH));
    // Every checker built after this reads its list from here until a test points the folder
    // elsewhere.
    spell::set_word_list_folder(_lists.path());
}

void TestSpellCheck::cleanupTestCase()
{
    spell::set_word_list_folder({});
}

void TestSpellCheck::init()
{
    // The folder is created empty, and personal() paths under it do not exist until a test writes
    // them.
    _home = std::make_unique<QTemporaryDir>();
    QVERIFY(_home->isValid());
}

void TestSpellCheck::available_languages_are_the_table()
{
    // The returned pairs must match the LANGUAGE_NAMES table exactly: 12 entries, from English
    // first to Persian last, in the same code order as spell::languages().
    const QList<std::pair<QString, QString>> languages = available_languages();
    QCOMPARE(languages, LANGUAGE_NAMES);
    QCOMPARE(languages.size(), 12);
    QCOMPARE(languages.first(), std::make_pair(QStringLiteral("en"), QStringLiteral("English")));
    QCOMPARE(languages.last(), std::make_pair(QStringLiteral("fa"), QString::fromUtf8("فارسی")));
    QStringList codes;
    for (const auto &[code, name] : languages)
        codes << code;
    QCOMPARE(codes, spell::languages());
}

// Codes are matched exactly: capitals, an empty code and surrounding blanks are all refused, not
// normalised.
void TestSpellCheck::unsupported_language_is_refused_data()
{
    QTest::addColumn<QString>("code");
    QTest::newRow("unknown code") << "xx";
    QTest::newRow("capitals") << "EN";
    QTest::newRow("empty") << "";
    QTest::newRow("blank around") << " en";
}

void TestSpellCheck::unsupported_language_is_refused()
{
    QFETCH(QString, code);
    // Nothing is read before the language is accepted: a broken personal file is no matter.
    write_file(personal(), "\xff\xfe");
    try {
        // The message repeats the code verbatim, so the empty row expects the prefix with nothing
        // after it.
        OfflineSpellChecker checker(code, personal());
        QFAIL("construction succeeded");
    } catch (const InvalidValueError &e) {
        QCOMPARE(e.message(), QStringLiteral("Unsupported spellcheck language: ") + code);
    }
}

void TestSpellCheck::missing_list_names_the_language()
{
    try {
        // "de" passes the language check, unlike the codes above, but the fixture folder holds no
        // list for it, so the error names the language instead.
        OfflineSpellChecker checker(QStringLiteral("de"), personal());
        QFAIL("construction succeeded");
    } catch (const InvalidValueError &e) {
        QCOMPARE(e.message(),
                 QStringLiteral("The provided dictionary language (de) does not exist!"));
    }
    // A failed construction must leave no personal folder behind.
    QVERIFY(!QFileInfo::exists(_home->filePath("dictionaries")));
}

// Every row must end in InvalidValueError rather than a crash or a partly loaded list. Among them:
// a byte-order mark, a leading zero and a count one past the largest qint64 are refused, as are
// strings that are not strict UTF-8 or hold a lone surrogate escape.
void TestSpellCheck::unusable_list_is_a_typed_error_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::newRow("not gzip") << QByteArray("{\"the\": 1}");
    QTest::newRow("truncated gzip") << gzip(ENGLISH).left(20);
    QTest::newRow("empty file") << QByteArray();
    QTest::newRow("not json") << gzip("the 1");
    QTest::newRow("array") << gzip("[\"the\", 1]");
    QTest::newRow("count not integer") << gzip(R"({"the": "many"})");
    QTest::newRow("fractional count") << gzip(R"({"the": 1.5})");
    QTest::newRow("trailing text") << gzip(R"({"the": 1} x)");
    QTest::newRow("unclosed") << gzip(R"({"the": 1)");
    QTest::newRow("bad utf-8") << gzip("{\"th\xff\": 1}");
    QTest::newRow("stray continuation byte") << gzip("{\"\x80the\": 1}");
    QTest::newRow("overlong utf-8") << gzip("{\"\xc0\xaf\": 1}");
    QTest::newRow("utf-8 surrogate") << gzip("{\"\xed\xa0\x80\": 1}");
    QTest::newRow("utf-8 past U+10FFFF") << gzip("{\"\xf4\x90\x80\x80\": 1}");
    QTest::newRow("utf-8 cut by the quote") << gzip("{\"th\xe2\x82\": 1}");
    QTest::newRow("bad utf-8 after an escape") << gzip("{\"a\\n\xc3\": 1}");
    QTest::newRow("bad utf-8 outside a string") << gzip("{\"the\": 1}\xff");
    QTest::newRow("lone surrogate") << gzip(R"({"\ud800": 1})");
    QTest::newRow("control character") << gzip("{\"a\tb\": 1}");
    QTest::newRow("leading zero") << gzip(R"({"the": 01})");
    QTest::newRow("count too large") << gzip(R"({"the": 9223372036854775808})");
    QTest::newRow("byte-order mark") << gzip("\xef\xbb\xbf{\"the\": 1}");
}

void TestSpellCheck::unusable_list_is_a_typed_error()
{
    QFETCH(QByteArray, file);
    QTemporaryDir lists;
    write_file(lists.filePath("fr.json.gz"), file);
    // Each row's bytes become the only list for "fr", in a folder of their own.
    spell::set_word_list_folder(lists.path());
    QVERIFY_THROWS_EXCEPTION(
        InvalidValueError, OfflineSpellChecker(QStringLiteral("fr"), personal("personal-fr.txt")));
    // Points the readers back at the shared fixtures for the tests that follow.
    spell::set_word_list_folder(_lists.path());
}

void TestSpellCheck::list_with_several_gzip_members_loads()
{
    QTemporaryDir lists;
    // Two gzip members, each holding half of the JSON text: the reader must inflate both and join
    // them before parsing, which gives 2 words.
    write_file(lists.filePath("nl.json.gz"), gzip(R"({"een": 2,)") + gzip(R"( "twee": 3})"));
    spell::set_word_list_folder(lists.path());
    OfflineSpellChecker checker(QStringLiteral("nl"), personal("personal-nl.txt"));
    spell::set_word_list_folder(_lists.path());
    QCOMPARE(checker.engine().count(QStringLiteral("twee")), 3);
    QCOMPARE(checker.engine().counts().size(), std::size_t(2));
}

void TestSpellCheck::list_expanding_past_the_limit_is_refused()
{
    // A valid list, "{", 200 MB of blanks, "}", in a file of a few hundred kilobytes:
    // refused once the expanded text passes the limit, not after holding all of it.
    QTemporaryDir lists;
    const QString path = lists.filePath("it.json.gz");
    gzFile out = gzopen(path.toLocal8Bit().constData(), "wb9");
    QVERIFY(out);
    QCOMPARE(gzwrite(out, "{", 1), 1);
    // 1 << 20 blanks is 1 MiB, and 200 writes expand to about 200 MiB, well past the 128 MB limit.
    const QByteArray blanks(1 << 20, ' ');
    for (int i = 0; i < 200; ++i)
        QCOMPARE(gzwrite(out, blanks.constData(), unsigned(blanks.size())), int(blanks.size()));
    QCOMPARE(gzwrite(out, "}", 1), 1);
    QCOMPARE(gzclose(out), Z_OK);
    // The compressed file stays under 1 MiB, which shows the limit is measured on the expanded
    // text and not on the file size.
    QVERIFY(QFileInfo(path).size() < 1 << 20);

    spell::set_word_list_folder(lists.path());
    try {
        OfflineSpellChecker checker(QStringLiteral("it"), personal("personal-it.txt"));
        // QFAIL returns from the test, so the folder is put back first.
        spell::set_word_list_folder(_lists.path());
        QFAIL("construction succeeded");
    } catch (const InvalidValueError &e) {
        // The catch must put the folder back as well, since the throw skips the first restore.
        spell::set_word_list_folder(_lists.path());
        QCOMPARE(e.message(), QStringLiteral("Word list too large: ") + spell::quoted_path(path) +
                                  QStringLiteral(" expands to more than 128 MB"));
    }
}

void TestSpellCheck::expanded_size_limit_is_exact()
{
    QTemporaryDir lists;
    const QString path = lists.filePath("en.json.gz");
    const QByteArray json = R"({"the": 1})";
    // The file is the 10-byte JSON in one member followed by an empty member, which adds no bytes.
    write_file(path, gzip(json) + gzip(json.left(0)));
    // A limit equal to the expanded size is accepted: a limit of 10 returns all 10 bytes, while a
    // limit of 9 throws.
    QCOMPARE(spell::inflate_gzip_file(path, std::size_t(json.size())).size(),
             std::size_t(json.size()));
    QVERIFY_THROWS_EXCEPTION(InvalidValueError,
                             spell::inflate_gzip_file(path, std::size_t(json.size()) - 1));
}

void TestSpellCheck::list_content_is_read_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("word");
    QTest::addColumn<qint64>("count");
    QTest::addColumn<int>("size");
    // Counts size the distinct words, so a repeated key counts once and its last count wins: 2
    // words, and "een" has 5.
    QTest::newRow("repeated word keeps the last count")
        << QByteArray(R"({"een": 1, "twee": 2, "een": 5})") << "een" << qint64(5) << 2;
    // Escapes decode to three keys: "café", a"b\/ and a tab.
    QTest::newRow("escapes") << QByteArray(R"({"caf\u00e9": 3, "a\"b\\/": 1, "\t": 2})")
                             << QString::fromUtf8("café") << qint64(3) << 3;
    QTest::newRow("utf-8 of every length")
        << QByteArray("{\"a\xc3\xb1\xe2\x82\xac\xf0\x9d\x92\x9c\": 7}") << QString::fromUtf8("añ€𝒜")
        << qint64(7) << 1;
    QTest::newRow("utf-8 after an escape") << QByteArray("{\"\\u0061\\u00e9\xc3\xa9\": 4}")
                                           << QString::fromUtf8("aéé") << qint64(4) << 1;
    QTest::newRow("surrogate pair escape")
        << QByteArray(R"({"\ud835\udc9cx": 2})") << QString::fromUtf8("𝒜x") << qint64(2) << 1;
    // Blanks of every JSON kind may come before and after any token. The count is above 2^53,
    // where a double no longer holds every integer, and must come back unchanged.
    QTest::newRow("white space and big count")
        << QByteArray(" \r\n\t{ \"word\" :\n9007199254740993 } \n") << "word"
        << qint64(9007199254740993) << 1;
    // Counts may be negative.
    QTest::newRow("negative count") << QByteArray(R"({"minus": -4})") << "minus" << qint64(-4) << 1;
    // An empty object loads no words; a word that is not listed has count 0.
    QTest::newRow("empty object") << QByteArray("{}") << "word" << qint64(0) << 0;
}

void TestSpellCheck::list_content_is_read()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, word);
    QFETCH(qint64, count);
    QFETCH(int, size);
    QTemporaryDir lists;
    write_file(lists.filePath("nl.json.gz"), gzip(json));
    spell::set_word_list_folder(lists.path());
    const OfflineSpellChecker checker(QStringLiteral("nl"), personal("personal-nl.txt"));
    spell::set_word_list_folder(_lists.path());
    QCOMPARE(checker.engine().count(word), count);
    QCOMPARE(checker.engine().counts().size(), std::size_t(size));
}

// known lists words that must be found after loading; still_unknown lists words that must still be
// reported.
void TestSpellCheck::personal_file_is_parsed_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("known");
    QTest::addColumn<QStringList>("still_unknown");

    // Lines are trimmed and blank ones dropped; lookup ignores case, so "Foo" is known, while the
    // untrimmed "  bar" is not.
    QTest::newRow("trimmed, blank lines skipped")
        << QByteArray("Foo\n  bar \t\n\n   \n") << QStringList{"foo", "bar", "Foo"}
        << QStringList{"  bar", ""};
    // Each of these separators, one-byte and multi-byte, ends a line of its own.
    QTest::newRow("every line break")
        << QByteArray("aa\r\nbb\rcc\vdd\fee\x1c"
                      "ff\x1dgg\x1ehh\xc2\x85ii\xe2\x80\xa8jj\xe2\x80\xa9kk\n")
        << QStringList{"aa", "bb", "cc", "dd", "ee", "ff", "gg", "hh", "ii", "jj", "kk"}
        << QStringList{};
    // A leading byte-order mark is dropped and is not part of the first word.
    QTest::newRow("byte-order mark")
        << QByteArray("\xef\xbb\xbfzulu\nyankee") << QStringList{"zulu", "yankee"} << QStringList{};
    // Unicode blanks and control characters at either end are trimmed as well.
    QTest::newRow("unicode blanks trimmed")
        << QByteArray("\xe3\x80\x80mot\xc2\xa0\x1f\n") << QStringList{"mot"} << QStringList{};
    // A line is one entry as a whole, so neither word on it becomes known.
    QTest::newRow("a line with blanks inside is one entry")
        << QByteArray("two words\n") << QStringList{} << QStringList{"two", "words"};
}

void TestSpellCheck::personal_file_is_parsed()
{
    QFETCH(QByteArray, content);
    QFETCH(QStringList, known);
    QFETCH(QStringList, still_unknown);
    write_file(personal(), content);
    const OfflineSpellChecker checker(QStringLiteral("en"), personal());
    QCOMPARE(checker.unknown(known), QSet<QString>());
    QSet<QString> expected;
    // Follows the reporting rule: words of one code point or fewer are never reported, so "" is
    // left out, and reports are lower-cased.
    for (const QString &word : still_unknown)
        if (text::code_point_count(word) > 1)
            expected.insert(text::lower(word));
    QCOMPARE(checker.unknown(still_unknown), expected);
    QCOMPARE(read_file(personal()), content); // reading never rewrites
}

void TestSpellCheck::missing_personal_file_creates_nothing()
{
    // Works without a personal file and loads only the 8 words of the English fixture.
    const OfflineSpellChecker checker(QStringLiteral("en"), personal());
    QCOMPARE(checker.language(), QStringLiteral("en"));
    QCOMPARE(checker.personal_dictionary(), personal());
    QCOMPARE(checker.engine().counts().size(), std::size_t(8));
    // Reading alone never creates the personal folder.
    QVERIFY(!QFileInfo::exists(_home->filePath("dictionaries")));
}

void TestSpellCheck::personal_file_that_is_not_utf8_fails()
{
    // One malformed UTF-8 sequence on the second line fails the whole construction, not just that
    // line.
    write_file(personal(), "good\nbad \xc3\x28\n");
    QVERIFY_THROWS_EXCEPTION(InvalidValueError,
                             OfflineSpellChecker(QStringLiteral("en"), personal()));
}

void TestSpellCheck::number_grammar_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("number");
    // Single underscores may sit between digits, including in the exponent; an exponent needs
    // digits, and blanks at both ends are allowed. inf, infinity and nan match in any case with an
    // optional sign; hex, commas and doubled signs do not.
    const std::pair<const char *, bool> rows[] = {
        {"0", true},         {"12", true},    {"-12", true},      {"+1.5", true},
        {".5", true},        {"5.", true},    {"1e5", true},      {"1E-5", true},
        {"2.5e+10", true},   {".5e1", true},  {"1_000", true},    {"1_000.000_1", true},
        {"1e1_0", true},     {" 42 ", true},  {"\t7\n", true},    {"inf", true},
        {"-Infinity", true}, {"iNF", true},   {"nan", true},      {"+NaN", true},
        {"", false},         {".", false},    {"-", false},       {"e5", false},
        {"1e", false},       {"1e+", false},  {"_1", false},      {"1_", false},
        {"1__0", false},     {"1_.5", false}, {"1._5", false},    {"1.5.1", false},
        {"0x10", false},     {"1 2", false},  {"infinit", false}, {"infinityy", false},
        {"--1", false},      {"1,5", false},  {"½", false},       {"abc", false},
    };
    // Each row is named by its own text.
    for (const auto &[text, number] : rows)
        QTest::newRow(text) << QString::fromUtf8(text) << number;
    // Decimal digits from other scripts count, including fullwidth and mathematical ones;
    // superscripts and fullwidth letters do not.
    QTest::newRow("arabic-indic digits") << QString::fromUtf8("١٢٣") << true;
    QTest::newRow("devanagari with point") << QString::fromUtf8("४.२") << true;
    QTest::newRow("fullwidth digits") << QString::fromUtf8("１２") << true;
    QTest::newRow("mathematical digit") << QString::fromUtf8("𝟙𝟚") << true;
    QTest::newRow("ideographic space around") << QString::fromUtf8("\u30003\u3000") << true;
    QTest::newRow("superscript two") << QString::fromUtf8("²") << false;
    QTest::newRow("fullwidth inf") << QString::fromUtf8("ｉｎｆ") << false;
}

void TestSpellCheck::number_grammar()
{
    QFETCH(QString, text);
    QFETCH(bool, number);
    QCOMPARE(spell::reads_as_number(text), number);
}

void TestSpellCheck::diacritics_removed_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("plain");
    const QString mark(QChar(0xfeff));
    QTest::newRow("accents") << QString::fromUtf8("Ñandú café") << "Nandu cafe";
    // Compatibility forms are decomposed too: the ligature gives "fi" and the digraph gives "Dz".
    QTest::newRow("compatibility forms") << QString::fromUtf8("ﬁǅ") << "fiDz";
    QTest::newRow("outside the BMP") << QString::fromUtf8("𝒜é") << "Ae";
    // The byte-order mark is not removed as a mark.
    QTest::newRow("byte-order mark kept") << mark + QString::fromUtf8("é") << mark + "e";
    QTest::newRow("empty") << QString() << QString();
}

void TestSpellCheck::diacritics_removed()
{
    QFETCH(QString, word);
    QFETCH(QString, plain);
    QCOMPARE(spell::strip_diacritics(word), plain);
}

void TestSpellCheck::unknown_words_data()
{
    QTest::addColumn<QStringList>("words");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("empty") << QStringList{} << QStringList{};
    // One code point or fewer, empty included, is never reported, even outside the BMP.
    QTest::newRow("single characters") << QStringList{"a", "I", "", "é", "𝒜"} << QStringList{};
    // Reports are lower-cased and matched in lower case, so "THE" and "Hello" are known.
    QTest::newRow("lower-cased") << QStringList{"Teh", "THE", "the", "Hello"} << QStringList{"teh"};
    QTest::newRow("repeats once") << QStringList{"Teh", "teh", "TEH"} << QStringList{"teh"};
    // Lower-casing is full: "İ" gives "i" plus a combining dot, and a capital Σ at the end gives
    // σ, not the final form.
    QTest::newRow("full lower-casing")
        << QStringList{"ΟΔΟΣ", "STRASSE", "İPEK", "ǅemal", "déjà", "ÉTÉ"}
        << QStringList{"οδος", "strasse", "i̇pek", "ǆemal", "déjà", "été"};
    // Unlike infinity forms, "nan" is checked as a word even though reads_as_number accepts it.
    QTest::newRow("nan is a word") << QStringList{"nan", "NaN"} << QStringList{"nan"};
    QTest::newRow("inf and infinity")
        << QStringList{"inf", "INF", "Infinity", "infinity", "-inf"} << QStringList{};
    QTest::newRow("numbers") << QStringList{"12", "1_000", "3.5e-2", "١٢٣"} << QStringList{};
    QTest::newRow("not numbers") << QStringList{"1__0", "e5", "12ab"}
                                 << QStringList{"1__0", "e5", "12ab"};
    // The longest word has 5 code points: 9 are skipped, 8 are checked.
    QTest::newRow("long words") << QStringList{"abcdefgh", "abcdefghi", "ABCDEFGHIJK"}
                                << QStringList{"abcdefgh"};
    // ".," has two code points and is reported; "?" has one and is skipped.
    QTest::newRow("two punctuation marks") << QStringList{".,", "?"} << QStringList{".,"};
}

void TestSpellCheck::unknown_words()
{
    QFETCH(QStringList, words);
    QFETCH(QStringList, expected);
    const OfflineSpellChecker checker(QStringLiteral("en"), personal());
    QCOMPARE(checker.unknown(words), set_of(expected));
}

void TestSpellCheck::suggestions_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<int>("limit");
    QTest::addColumn<QStringList>("expected");
    // "the" has the highest count of the three one-edit candidates and comes first; the rest
    // follow in code-point order, so "ten" (10) precedes "then" (20).
    QTest::newRow("best first, then code-point order")
        << "thn" << 5 << QStringList{"the", "ten", "then"};
    QTest::newRow("limit") << "thn" << 2 << QStringList{"the", "ten"};
    QTest::newRow("limit zero") << "thn" << 0 << QStringList{};
    QTest::newRow("capitals look up lower case") << "THN" << 5 << QStringList{"the", "ten", "then"};
    // "Teh" reaches "the" by a swap and "ten" by a replacement; "then" is two edits away and is
    // not offered.
    QTest::newRow("capital first letter") << "Teh" << 5 << QStringList{"the", "ten"};
    QTest::newRow("no candidates") << "xyzzy" << 5 << QStringList{};
    // "café" strips to "cafe" and beats "cafes" despite a lower count (5 against 50).
    QTest::newRow("accent preferred over count") << "cafe" << 5 << QStringList{"café", "cafes"};
    // With a capital the accent no longer wins, and "cafes" comes first on its count.
    QTest::newRow("capital: count decides") << "Cafe" << 5 << QStringList{"cafes", "café"};
    // A word that is already known, a number or a word too long to check is returned alone,
    // lower-cased.
    QTest::newRow("known word is itself") << "Hello" << 5 << QStringList{"hello"};
    QTest::newRow("number is itself") << "12" << 5 << QStringList{"12"};
    QTest::newRow("long word is itself") << "ABCDEFGHIJ" << 5 << QStringList{"abcdefghij"};
    // "inf" is one edit from "idf" but reads as a number, so it never comes back as a candidate.
    QTest::newRow("skipped word is never a candidate") << "idf" << 5 << QStringList{};
    // "thenn" reaches "then" by one deletion; "the" needs two and is not offered.
    QTest::newRow("no second edit") << "thenn" << 5 << QStringList{"then"};
}

void TestSpellCheck::suggestions()
{
    QFETCH(QString, word);
    QFETCH(int, limit);
    QFETCH(QStringList, expected);
    const OfflineSpellChecker checker(QStringLiteral("en"), personal());
    QCOMPARE(checker.suggestions(word, limit), expected);
}

void TestSpellCheck::edits_cover_every_kind_once_data()
{
    QTest::addColumn<QString>("word");
    // Each word is one edit of a different kind from the fixture word "x𝒜yz", whose 𝒜 is one code
    // point made of two UTF-16 units.
    QTest::newRow("deletion") << "xx𝒜yz";
    QTest::newRow("swap") << "𝒜xyz";
    QTest::newRow("replacement") << "x𝒜yy";
    QTest::newRow("insertion at the end") << "x𝒜y";
    QTest::newRow("insertion at the start") << "𝒜yz";
    QTest::newRow("insertion of the non-BMP letter") << "xyz";
}

void TestSpellCheck::edits_cover_every_kind_once()
{
    QFETCH(QString, word);
    const OfflineSpellChecker checker(QStringLiteral("en"), personal());
    // The word must be unknown first; the single suggestion shows each kind of edit finds the
    // fixture word once, with no duplicate.
    QCOMPARE(checker.unknown({word}), QSet<QString>{word});
    QCOMPARE(checker.suggestions(word), QStringList{QString::fromUtf8("x𝒜yz")});
}

// Words in capitals are lower-cased whole, whichever letter comes first: in
// the checked words, in corrections and in the personal list ("ZÜRICH").
void TestSpellCheck::capitals_with_non_ascii_letters_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<QStringList>("unknown");
    QTest::addColumn<QStringList>("suggestions");
    QTest::newRow("CAFÉ") << QString::fromUtf8("CAFÉ") << QStringList{}
                          << QStringList{QString::fromUtf8("café")};
    // "ESPAÑIA" is unknown; "españa" (50) comes first on its count, and "espacia" follows.
    QTest::newRow("ESPAÑIA") << QString::fromUtf8("ESPAÑIA")
                             << QStringList{QString::fromUtf8("españia")}
                             << QStringList{QString::fromUtf8("españa"), "espacia"};
    // The capital ẞ lower-cases to ß, so the word is known from the list's "straße".
    QTest::newRow("STRAẞE") << QString::fromUtf8("STRAẞE") << QStringList{}
                            << QStringList{QString::fromUtf8("straße")};
    QTest::newRow("ΟΔΟΣ") << QString::fromUtf8("ΟΔΟΣ") << QStringList{}
                          << QStringList{QString::fromUtf8("οδος")};
    QTest::newRow("Zürich from the personal line ZÜRICH")
        << QString::fromUtf8("Zürich") << QStringList{} << QStringList{QString::fromUtf8("zürich")};
    QTest::newRow("ZÜRICH from the personal line ZÜRICH")
        << QString::fromUtf8("ZÜRICH") << QStringList{} << QStringList{QString::fromUtf8("zürich")};
}

void TestSpellCheck::capitals_with_non_ascii_letters()
{
    QFETCH(QString, word);
    QFETCH(QStringList, unknown);
    QFETCH(QStringList, suggestions);
    write_file(personal("personal-es.txt"), QByteArray("ZÜRICH\n"));
    // The personal file holds ZÜRICH in capitals; the last two rows find it from its lower-cased
    // form.
    const OfflineSpellChecker checker(QStringLiteral("es"), personal("personal-es.txt"));
    QCOMPARE(checker.unknown({word}), set_of(unknown));
    QCOMPARE(checker.suggestions(word), suggestions);
}

// A candidate is read back from the list's bytes exactly: a leading U+FEFF
// is part of the word.
void TestSpellCheck::candidates_keep_a_leading_byte_order_mark()
{
    QTemporaryDir lists;
    // The list holds "hola" both with and without a leading U+FEFF.
    write_file(lists.filePath("nl.json.gz"), gzip(R"({"\ufeffhola": 3, "hola": 1})"));
    spell::set_word_list_folder(lists.path());
    const OfflineSpellChecker checker(QStringLiteral("nl"), personal("personal-nl.txt"));
    spell::set_word_list_folder(_lists.path());
    const QString mark(QChar(0xfeff));
    // The suggestion keeps the mark, so the candidate is the listed word with it and not the plain
    // "hola".
    QCOMPARE(checker.suggestions(mark + "holq"), QStringList{mark + "hola"});
    QCOMPARE(checker.suggestions("holq"), QStringList{"hola"});
}

void TestSpellCheck::add_learns_and_appends()
{
    OfflineSpellChecker checker(QStringLiteral("en"), personal());
    // Trimming includes the ideographic space, and the word is lower-cased, so it is stored as
    // "zärk".
    const QString word = QStringLiteral("  Z\u00C4rk \u3000");
    const QString normal = QString::fromUtf8("zärk");
    QCOMPARE(checker.unknown({normal}), QSet<QString>{normal});
    // Adding teaches the checker at once and appends the word as one line ending in "\n".
    checker.add(word);
    QCOMPARE(checker.unknown({normal}), QSet<QString>());
    QCOMPARE(read_file(personal()), normal.toUtf8() + "\n");
    // A second add leaves the file unchanged, since the line is already there, but the engine's
    // count rises to 2.
    checker.add(normal);
    QCOMPARE(read_file(personal()), normal.toUtf8() + "\n");
    QCOMPARE(checker.engine().count(normal), 2);

    // A later checker learns the word again from the file.
    const OfflineSpellChecker later(QStringLiteral("en"), personal());
    QCOMPARE(later.unknown({normal}), QSet<QString>());
    QCOMPARE(later.engine().count(normal), 1);
}

void TestSpellCheck::add_keeps_file_when_line_exists_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");
    // A line that already holds the word exactly, ignoring its line end, leaves the file
    // untouched.
    QTest::newRow("line exists") << QByteArray("one\nhello\r\ntwo")
                                 << QByteArray("one\nhello\r\ntwo");
    // Other lines are compared as written, so a capital or a blank does not match and the word is
    // appended.
    QTest::newRow("only with a capital") << QByteArray("Hello\n") << QByteArray("Hello\nhello\n");
    QTest::newRow("only with blanks") << QByteArray(" hello\n") << QByteArray(" hello\nhello\n");
    // A last line without a line end gets "\n" before the word; a final CR already counts as a
    // line end.
    QTest::newRow("last line without line end") << QByteArray("foo") << QByteArray("foo\nhello\n");
    QTest::newRow("last line ends with CR") << QByteArray("foo\r") << QByteArray("foo\rhello\n");
    QTest::newRow("empty file") << QByteArray("") << QByteArray("hello\n");
    // A byte-order mark alone is kept, and the word follows it directly.
    QTest::newRow("only a byte-order mark")
        << QByteArray("\xef\xbb\xbf") << QByteArray("\xef\xbb\xbfhello\n");
}

void TestSpellCheck::add_keeps_file_when_line_exists()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    write_file(personal(), before);
    OfflineSpellChecker checker(QStringLiteral("en"), personal());
    // The word is stored lower-cased, which is why the rows expect "hello".
    checker.add(QStringLiteral("HELLO"));
    QCOMPARE(read_file(personal()), after);
}

void TestSpellCheck::add_of_blank_does_nothing()
{
    // Two folder levels under the temporary home do not exist yet.
    const QString path = _home->filePath("deep/er/personal-en.txt");
    OfflineSpellChecker checker(QStringLiteral("en"), path);
    const std::size_t size = checker.engine().counts().size();
    checker.add(QString());
    checker.add(QStringLiteral(" \t\u2028 "));
    // Blank and empty input, trimmed of Unicode blanks, adds no word to the engine.
    QCOMPARE(checker.engine().counts().size(), size);
    // It does not create the missing folders either.
    QVERIFY(!QFileInfo::exists(_home->filePath("deep")));
    checker.add(QStringLiteral("word"));
    QCOMPARE(read_file(path), QByteArray("word\n")); // missing folders are made
}

void TestSpellCheck::add_widens_length_and_alphabet()
{
    OfflineSpellChecker checker(QStringLiteral("en"), personal());
    // Longer than any listed word by more than 3: skipped until a long word is known.
    const QString longer = QStringLiteral("abcdefghij");
    QCOMPARE(checker.unknown({longer}), QSet<QString>());
    checker.add(QStringLiteral("abcdefgh"));
    QCOMPARE(checker.unknown({longer}), QSet<QString>{longer});
    // Adding an 8-letter word raises the longest known length to 8, which brings the 10-letter
    // word within range.
    QCOMPARE(checker.engine().counts().longest(), std::size_t(8));
    // ß is new to the alphabet: inserting it is an edit from now on.
    checker.add(QString::fromUtf8("ßtraße"));
    // Inserting the ß before "trae" was not an edit before the add.
    QCOMPARE(checker.suggestions(QString::fromUtf8("ßtrae")),
             QStringList{QString::fromUtf8("ßtraße")});
}

void TestSpellCheck::add_failure_keeps_the_word()
{
    // A plain file stands where the personal folder has to be created.
    write_file(_home->filePath("blocker"), "a file where the folder should be");
    OfflineSpellChecker checker(QStringLiteral("en"), _home->filePath("blocker/personal-en.txt"));
    QString expected;
    try {
        // Creating the folder directly gives the message the failed add must repeat.
        make_folders(_home->filePath("blocker"));
    } catch (const FileSystemError &error) {
        expected = error.message();
    }
    // The same text as every other folder the program fails to create.
    try {
        checker.add(QStringLiteral("zyx"));
        QFAIL("no error");
    } catch (const FileSystemError &error) {
        QCOMPARE(error.message(), expected);
    }
    // The word is still learnt in memory even though saving it failed.
    QCOMPARE(checker.unknown({"zyx"}), QSet<QString>());
    // The blocking file is left as it was.
    QCOMPARE(read_file(_home->filePath("blocker")),
             QByteArray("a file where the folder should be"));
}

void TestSpellCheck::personal_folder_follows_app_data()
{
    // Test mode sends writable locations to a test-only area, so the real app data is never
    // touched.
    QStandardPaths::setTestModeEnabled(true);
    const QString app_data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // By default the personal file goes under a "dictionaries" folder inside app data.
    QCOMPARE(personal_dictionary_path("fr"), app_data + "/dictionaries/personal-fr.txt");
    set_personal_dictionary_folder(_home->path());
    // A set folder is used as given, without a "dictionaries" subfolder.
    QCOMPARE(personal_dictionary_path("lv"), _home->filePath("personal-lv.txt"));
    // An empty folder restores the default.
    set_personal_dictionary_folder({});
    QCOMPARE(personal_dictionary_folder(), app_data + "/dictionaries");
}

QTEST_GUILESS_MAIN(TestSpellCheck)
#include "tst_spellcheck.moc"
