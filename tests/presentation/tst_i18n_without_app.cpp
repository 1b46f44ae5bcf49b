/*
 * Checks that i18n::tr works before any QCoreApplication exists and returns English texts from its
 * table. Each data row gives a key, at most one placeholder name with its value, and the expected
 * text. The test builds the value list only when a name is given. Unknown keys come back as the
 * key itself, and a placeholder with no matching value stays as written. A value containing braces
 * is inserted as written and not expanded again.
 */
#include "presentation/i18n.h"

#include <QCoreApplication>
#include <QtTest>

// tr before any application object exists: English texts straight from the table.
class TestI18nWithoutApp : public QObject {
    Q_OBJECT
private slots:
    void english_texts_data();
    void english_texts();
};

void TestI18nWithoutApp::english_texts_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << "note.untitled"
                           << ""
                           << ""
                           << "Untitled";
    // A missing key wins over any values: nothing is substituted into the returned key.
    QTest::newRow("unknown key") << "no.such.key"
                                 << ""
                                 << ""
                                 << "no.such.key";
    QTest::newRow("unknown key with values") << "no.such.key"
                                             << "count"
                                             << "3"
                                             << "no.such.key";
    QTest::newRow("placeholder kept without values") << "backlinks.heading"
                                                     << ""
                                                     << ""
                                                     << "BACKLINKS  {count}";
    QTest::newRow("placeholder filled") << "backlinks.heading"
                                        << "count"
                                        << "3"
                                        << "BACKLINKS  3";
    QTest::newRow("value with braces") << "history.title"
                                       << "title"
                                       << "{a} }{" << QString::fromUtf8("History \u2014 {a} }{");
}

void TestI18nWithoutApp::english_texts()
{
    QFETCH(QString, key);
    QFETCH(QString, name);
    QFETCH(QString, value);
    QFETCH(QString, expected);
    // This guards the premise of every row, and it holds only because QTEST_APPLESS_MAIN at the
    // end never creates an application object.
    QVERIFY(QCoreApplication::instance() == nullptr);
    QList<i18n::NamedValue> values;
    // An empty name stands for no placeholder at all, so tr gets an empty list rather than a pair
    // with an empty name.
    if (!name.isEmpty())
        values.append({name, value});
    QCOMPARE(i18n::tr(key, values), expected);
}

QTEST_APPLESS_MAIN(TestI18nWithoutApp)
#include "tst_i18n_without_app.moc"
