/*
 * Checks two window-size helpers with table-driven Qt tests: reading a stored size from an INI
 * file written into a temporary directory, and fitting a size to the available screen area. Each
 * _data function adds columns and rows that the matching test fetches by column name, so names and
 * types must match on both sides.
 */
#include "app/windowsettings.h"
#include "settings/preferences.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

class TestWindowSettings : public QObject {
    Q_OBJECT
private slots:
    void size_data();
    void size();
    void fit_to_screen_data();
    void fit_to_screen();
};

void TestWindowSettings::size_data()
{
    QTest::addColumn<QString>("ini");
    QTest::addColumn<QSize>("expected");
    QTest::newRow("stored size") << "[General]\nsize=@Size(1000 700)\n" << QSize(1000, 700);
    // An empty file has no size key; value_or below turns the missing value into an invalid QSize,
    // so absent and rejected values compare the same way.
    QTest::newRow("absent") << "" << QSize();
    QTest::newRow("not a size") << "[General]\nsize=big\n" << QSize();
    // A negative width is expected to read as no stored size, not as a size to clamp.
    QTest::newRow("negative") << "[General]\nsize=@Size(-5 700)\n" << QSize();
    // The largest int in both dimensions is expected back unchanged.
    QTest::newRow("largest") << "[General]\nsize=@Size(2147483647 2147483647)\n"
                             << QSize(2147483647, 2147483647);
}

void TestWindowSettings::size()
{
    QFETCH(QString, ini);
    QFETCH(QSize, expected);
    QTemporaryDir temp;
    QFile file(temp.filePath("s.ini"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(ini.toUtf8());
    file.close();
    // Opened only after close(), so the written bytes are in the file when QSettings reads it.
    const QSettings settings(file.fileName(), QSettings::IniFormat);
    // A default QSize is invalid, so each row that expects no size compares against QSize().
    QCOMPARE(settings::stored_window_size(settings).value_or(QSize()), expected);
}

void TestWindowSettings::fit_to_screen_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QSize>("available");
    QTest::addColumn<QSize>("expected");
    const QSize screen(1600, 960);
    QTest::newRow("fits") << QSize(1000, 700) << screen << QSize(1000, 700);
    QTest::newRow("exactly the screen") << screen << screen << screen;
    // Both dimensions are cut to the screen: 2147483647 x 2147483647 becomes 1600 x 960.
    QTest::newRow("largest stored size") << QSize(2147483647, 2147483647) << screen << screen;
    // Each dimension is fitted on its own: width 4000 becomes 1600, height 700 stays.
    QTest::newRow("too wide only") << QSize(4000, 700) << screen << QSize(1600, 700);
    QTest::newRow("too high only") << QSize(900, 5000) << screen << QSize(900, 960);
    // An invalid or zero screen size gives no limit, so the size stays as it is.
    QTest::newRow("unknown screen") << QSize(1000, 700) << QSize() << QSize(1000, 700);
    QTest::newRow("empty screen") << QSize(1000, 700) << QSize(0, 0) << QSize(1000, 700);
}

void TestWindowSettings::fit_to_screen()
{
    QFETCH(QSize, size);
    QFETCH(QSize, available);
    QFETCH(QSize, expected);
    // The leading :: calls the free function rather than this slot of the same name.
    QCOMPARE(::fit_to_screen(size, available), expected);
}

// No application object is created; these helpers are exercised without one.
QTEST_APPLESS_MAIN(TestWindowSettings)
#include "tst_windowsettings.moc"
