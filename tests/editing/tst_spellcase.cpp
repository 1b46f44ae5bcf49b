// Corrections written in the misspelt word's case pattern.

#include "editing/spellcase.h"

#include <QtTest>

// Each row gives a misspelt word, a correction as suggested, and the correction written in the
// word's case pattern. A correction is raised only for a first capital or for all capitals;
// otherwise it is kept as suggested, capitals included.
class TestSpellCase : public QObject {
    Q_OBJECT
private slots:
    void match_case_data();
    void match_case();
};

void TestSpellCase::match_case_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("correction");
    QTest::addColumn<QString>("written");
    QTest::newRow("first capital") << "Reveiw"
                                   << "review"
                                   << "Review";
    QTest::newRow("all capitals") << "REVEIW"
                                  << "review"
                                  << "REVIEW";
    QTest::newRow("small letters") << "reveiw"
                                   << "review"
                                   << "review";
    QTest::newRow("capital inside only") << "reVeiw"
                                         << "review"
                                         << "review";
    QTest::newRow("suggested capital kept") << "pariss"
                                            << "Paris"
                                            << "Paris";
    QTest::newRow("mixed case after a capital") << "McDonlad"
                                                << "McDonald"
                                                << "McDonald";
    // A lone capital letter counts as a first capital, not as all capitals, so "in" becomes "In"
    // and not "IN".
    QTest::newRow("one capital letter is a first capital") << "I"
                                                           << "in"
                                                           << "In";
    // Digits do not break the all-capitals pattern.
    QTest::newRow("capitals with digits") << "ABC1"
                                          << "abc"
                                          << "ABC";
    // Upper-casing is full, so ß becomes SS and the written correction is one character longer
    // than the suggestion.
    QTest::newRow("full upper-casing")
        << QString::fromUtf16(u"STRASE") << QString::fromUtf16(u"straße") << "STRASSE";
    // The first letter takes its full title-case form: ß gives "Ss", two characters for one.
    QTest::newRow("full title-casing of the first letter")
        << "Ssa" << QString::fromUtf16(u"ßa") << "Ssa";
    // A word opening with a title-case digraph gives the correction's first letter its title-case
    // form, not its capital form.
    QTest::newRow("title-case digraph word")
        << QString::fromUtf16(u"\u01c5emla") << QString::fromUtf16(u"\u01c6emal")
        << QString::fromUtf16(u"\u01c5emal");
    QTest::newRow("accented capitals")
        << QString::fromUtf16(u"ÉCOLLE") << QString::fromUtf16(u"école")
        << QString::fromUtf16(u"ÉCOLE");
    // Leading punctuation is passed over: the first letter decides the pattern, and the
    // correction's first letter is the one raised.
    QTest::newRow("apostrophe first") << "'Tis"
                                      << "'tis"
                                      << "'Tis";
    // With no letters there is no pattern to copy, so the correction comes back unchanged.
    QTest::newRow("no letters") << "123"
                                << "one"
                                << "one";
}

void TestSpellCase::match_case()
{
    QFETCH(QString, word);
    QFETCH(QString, correction);
    QFETCH(QString, written);
    QCOMPARE(editing::match_case(word, correction), written);
}

// Runs the tests as a console program with no GUI application object.
QTEST_GUILESS_MAIN(TestSpellCase)
#include "tst_spellcase.moc"
