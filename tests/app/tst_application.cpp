#include "app/application.h"
#include "presentation/resources.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QProcess>
#include <QStyle>
#include <QTemporaryDir>
#include <QtTest>

class TestApplication : public QObject {
    Q_OBJECT
private slots:
    void configure();
    void start_up_failure_data();
    void start_up_failure();
};

void TestApplication::configure()
{
    resources::register_resources();
    configure_application(*qApp);
    QCOMPARE(QApplication::applicationName(), "Scrivelark");
    QCOMPARE(QApplication::organizationName(), "Scrivelark");
    QCOMPARE(QApplication::applicationVersion(), "0.1.2");
    QCOMPARE(QApplication::style()->name().toLower(), "fusion");
    QCOMPARE(qApp->property("interfaceLanguage").toString(), "en");
    const QIcon icon = QApplication::windowIcon();
    QVERIFY(!icon.isNull());
    QCOMPARE(icon.availableSizes(), QList<QSize>({{16, 16}, {32, 32}, {64, 64}}));
}

void TestApplication::start_up_failure_data()
{
    QTest::addColumn<QString>("cause");
    QTest::newRow("data folder cannot be created") << "data";
    QTest::newRow("configured file is not a database") << "database";
}

// Start-up failures end the process with status 1 and the reason on stderr.
void TestApplication::start_up_failure()
{
    QFETCH(QString, cause);
    QTemporaryDir home;
    const QDir dir(home.path());
    QVERIFY(dir.mkpath("config/Scrivelark"));
    QVERIFY(dir.mkpath("data"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", home.path());
    environment.insert("XDG_CONFIG_HOME", dir.filePath("config"));
    environment.insert("XDG_DATA_HOME", dir.filePath("data"));
    environment.insert("QT_QPA_PLATFORM", "offscreen");

    if (cause == "data") {
        // A file where the data folder's parent must be.
        QFile blocker(dir.filePath("blocked"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        environment.insert("XDG_DATA_HOME", blocker.fileName());
    } else {
        QFile junk(dir.filePath("junk.db"));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write(QByteArray(4096, 'x'));
        junk.close();
        QFile conf(dir.filePath("config/Scrivelark/Scrivelark.conf"));
        QVERIFY(conf.open(QIODevice::WriteOnly));
        conf.write("[data]\ndatabase_path=" + junk.fileName().toUtf8() + "\n");
    }

    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(SCRIVELARK_EXECUTABLE, {});
    QVERIFY(process.waitForFinished(20000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 1);
    const QString reason = QString::fromUtf8(process.readAllStandardError());
    QVERIFY2(reason.contains("could not start"), qPrintable(reason));
    if (cause == "data")
        QVERIFY(reason.contains("blocked"));
}

QTEST_MAIN(TestApplication)
#include "tst_application.moc"
