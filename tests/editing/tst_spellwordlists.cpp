// The shipped word lists: every language loads, and common words of each are
// known while an obvious misspelling is not.

#include "common/text.h"
#include "editing/spellcheck.h"
#include "editing/spellengine.h"
#include "editing/spellwordlist.h"

#include <QTemporaryDir>
#include <QtTest>

// Each check builds an OfflineSpellChecker from a shipped list. Its personal word file path lies
// in a temporary directory shared by the cases.
class TestSpellWordLists : public QObject {
    Q_OBJECT

private slots:
    void lists_found_beside_the_program();
    void english_smoke_test();
    void every_language_loads_data();
    void every_language_loads();

private:
    // Created with the test object and removed with it, so the personal files written by the
    // checkers go only there.
    QTemporaryDir _home;
};

void TestSpellWordLists::lists_found_beside_the_program()
{
    // Installed or in a build tree, the lists sit in share/scrivelark/dictionaries
    // above the program; no source path is compiled in.
    const QString path = spell::word_list_path(QStringLiteral("en"));
    // Only the tail of the path is compared, since the absolute prefix depends on where the
    // program runs.
    QVERIFY2(path.endsWith(QStringLiteral("/share/scrivelark/dictionaries/en.json.gz")),
             qPrintable(path));
}

void TestSpellWordLists::english_smoke_test()
{
    const OfflineSpellChecker checker(QStringLiteral("en"), _home.filePath("personal-en.txt"));
    // Unknown words come back in lower case: "Teh" is reported as "teh". The contraction and the
    // capitalised day name count as known.
    QCOMPARE(checker.unknown({"Teh", "the", "quick", "brown", "fox", "don't", "Monday"}),
             QSet<QString>{"teh"});
    const QStringList suggestions = checker.suggestions(QStringLiteral("teh"));
    QVERIFY(!suggestions.isEmpty());
    // Not only must a suggestion exist, the ranking must put the intended correction first.
    QCOMPARE(suggestions.first(), QStringLiteral("the"));
    QCOMPARE(checker.suggestions(QStringLiteral("recieve")).first(), QStringLiteral("receive"));
}

void TestSpellWordLists::every_language_loads_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QStringList>("known");
    QTest::addColumn<QString>("misspelt");
    // Words with non-ASCII letters go through QString::fromUtf8.
    const auto u = [](const char *s) { return QString::fromUtf8(s); };
    // Each row gives a language code, words that list must know, and one misspelling made by
    // swapping or repeating letters.
    QTest::newRow("en") << "en" << QStringList{"house", "children", "colour", "color"} << "hosue";
    QTest::newRow("es") << "es" << QStringList{"casa", "hablamos", u("niño"), "que"} << "csaa";
    QTest::newRow("fr") << "fr" << QStringList{"maison", u("être"), "l'homme", "parlons"}
                        << "maisno";
    QTest::newRow("it") << "it" << QStringList{"casa", "parliamo", "della", u("città")} << "csaa";
    QTest::newRow("pt") << "pt" << QStringList{"casa", u("você"), u("não"), u("coração")} << "csaa";
    QTest::newRow("de") << "de" << QStringList{"haus", u("häuser"), "gegangen", "und"} << "hasu";
    QTest::newRow("ru") << "ru" << QStringList{u("дом"), u("говорить"), u("книга"), u("и")}
                        << u("дмо");
    QTest::newRow("ar") << "ar" << QStringList{u("كتاب"), u("مدرسة"), u("الكتاب"), u("في")}
                        << u("كتتتاب");
    QTest::newRow("lv") << "lv" << QStringList{u("māja"), "un", "labs"} << u("mājja");
    QTest::newRow("eu") << "eu" << QStringList{"etxea", "eta", "etxean"} << "etxxea";
    QTest::newRow("nl") << "nl" << QStringList{"huis", "het", "niet", "huizen"} << "huiss";
    QTest::newRow("fa") << "fa" << QStringList{u("کتاب"), u("است"), u("خانه")} << u("کتتاب");
}

void TestSpellWordLists::every_language_loads()
{
    QFETCH(QString, code);
    QFETCH(QStringList, known);
    QFETCH(QString, misspelt);
    // An empty path means no list ships for that code. Checking it first gives that message
    // instead of a failure from the checker.
    QVERIFY2(!spell::word_list_path(code).isEmpty(), "no list shipped");
    const OfflineSpellChecker checker(code, _home.filePath("personal-" + code + ".txt"));
    QCOMPARE(checker.unknown(known), QSet<QString>());
    // The expected set uses the lower-cased form, as unknown() reports it.
    QCOMPARE(checker.unknown({misspelt}), QSet<QString>{text::lower(misspelt)});
    // Requires more than 50000 entries, so a list that loads but is cut short still fails.
    QVERIFY(checker.engine().counts().size() > 50000);
}

QTEST_GUILESS_MAIN(TestSpellWordLists)
#include "tst_spellwordlists.moc"
