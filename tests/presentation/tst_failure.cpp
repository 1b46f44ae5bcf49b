/*
 * Tests guarded() and failure_text(). Each data row runs an operation through guarded() with a
 * widget as owner. ScriptedDialogs records every warning shown, and each warning must carry the
 * application's title, that widget as parent and the expected text, in order. A throw with no
 * message shows a generic text, which follows whichever translator answers first. An English
 * dictionary translator is installed once before all tests, so that generic text reads in English
 * unless a test installs another.
 */
#include "common/errors.h"
#include "presentation/failure.h"
#include "presentation/i18n.h"
#include "support/scripteddialogs.h"

#include <QWidget>
#include <QtTest>

#include <functional>
#include <memory>
#include <stdexcept>

using test_support::ScriptedDialogs;
using Kind = ScriptedDialogs::Kind;

using Operation = std::function<void()>;
// Registers std::function<void()> so a throwing lambda can sit in a QtTest data column.
Q_DECLARE_METATYPE(Operation)

// The guard every Qt boundary runs its work through.
class TestFailure : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void guarded_reports_data();
    void guarded_reports();
    void unknown_failure_in_the_interface_language_data();
    void unknown_failure_in_the_interface_language();

private:
    std::unique_ptr<i18n::DictionaryTranslator> _translator;
};

void TestFailure::initTestCase()
{
    // Installed once for the whole run and kept in a member, because the application only holds a
    // pointer to an installed translator.
    _translator = std::make_unique<i18n::DictionaryTranslator>("en");
    QCoreApplication::installTranslator(_translator.get());
}

void TestFailure::guarded_reports_data()
{
    QTest::addColumn<Operation>("operation");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("success") << Operation([] {}) << QStringList{};
    QTest::newRow("own error") << Operation([] { throw NotFoundError("Note 7 not found"); })
                               << QStringList{"Note 7 not found"};
    // what() is the UTF-8 copy, and reading it back would drop the U+FEFF.
    const QString marked = QChar(0xFEFF) + QStringLiteral("title is locked");
    QTest::newRow("own error, leading U+FEFF")
        << Operation([marked] { throw DatabaseError(marked); }) << QStringList{marked};
    QTest::newRow("standard exception")
        << Operation([] { throw std::runtime_error("caf\xc3\xa9 failed"); })
        << QStringList{QString::fromUtf8("café failed")};
    // A thrown int carries no message, so the generic text appears, in English from the translator
    // installed in initTestCase.
    QTest::newRow("not an exception class")
        << Operation([] { throw 42; }) << QStringList{"Unexpected failure"};
}

void TestFailure::guarded_reports()
{
    QFETCH(Operation, operation);
    QFETCH(QStringList, shown);
    ScriptedDialogs recorder;
    // One warning is scripted for each expected text, so the success row scripts none.
    for (qsizetype told = 0; told < shown.size(); ++told)
        recorder.expect_warning();
    QWidget owner;
    guarded(&owner, operation);
    QStringList texts;
    for (const ScriptedDialogs::Call &warning : recorder.calls) {
        QCOMPARE(warning.kind, Kind::Warning);
        QCOMPARE(warning.title, "Scrivelark");
        QCOMPARE(warning.parent, &owner);
        texts << warning.text;
    }
    // Comparing whole lists also fails on one warning too many or too few.
    QCOMPARE(texts, shown);
}

void TestFailure::unknown_failure_in_the_interface_language_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("shown");
    QTest::newRow("English") << "en"
                             << "Unexpected failure";
    QTest::newRow("Spanish") << "es"
                             << "Fallo inesperado";
}

void TestFailure::unknown_failure_in_the_interface_language()
{
    QFETCH(QString, language);
    QFETCH(QString, shown);
    // The translator installed last answers first.
    i18n::DictionaryTranslator translator(language);
    QCoreApplication::installTranslator(&translator);
    const QString text = failure_text(std::make_exception_ptr(42));
    // Removed before comparing: a failing QCOMPARE returns at once and would otherwise leave this
    // stack translator installed after it is destroyed.
    QCoreApplication::removeTranslator(&translator);
    QCOMPARE(text, shown);
}

QTEST_MAIN(TestFailure)
#include "tst_failure.moc"
