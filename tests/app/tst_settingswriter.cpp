// Settings written beside the window: the file gets every change, from a
// thread of its own, and none is lost to a write under way or to shutting down.

#include "app/settingswriter.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QMutex>
#include <QSemaphore>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <memory>

namespace {

// A format of plain "key=value" lines whose writes say on which thread they
// ran, and can be held until the test lets them go on.
QMutex writes_lock;
QList<QThread *> writing_threads;
std::unique_ptr<QSemaphore> write_gate;
QSemaphore writes_started;

bool read_lines(QIODevice &device, QSettings::SettingsMap &map)
{
    for (const QByteArray &line : device.readAll().split('\n'))
        if (const qsizetype equals = line.indexOf('='); equals > 0)
            map.insert(QString::fromUtf8(line.left(equals)), QString::fromUtf8(line.mid(equals + 1)));
    return true;
}

bool write_lines(QIODevice &device, const QSettings::SettingsMap &map)
{
    {
        const QMutexLocker locker(&writes_lock);
        writing_threads.append(QThread::currentThread());
    }
    writes_started.release();
    if (write_gate)
        write_gate->acquire();
    for (auto entry = map.cbegin(); entry != map.cend(); ++entry)
        device.write(entry.key().toUtf8() + '=' + entry.value().toString().toUtf8() + '\n');
    return true;
}

const QSettings::Format LINES = QSettings::registerFormat("lines", read_lines, write_lines);

QByteArray file_text(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestSettingsWriter : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void changes_are_written_beside_the_caller();
    void change_during_a_write_is_written();
    void change_left_at_shutdown_is_written();

private:
    std::unique_ptr<QTemporaryDir> _folder;
    QString _path;
};

void TestSettingsWriter::init()
{
    _folder = std::make_unique<QTemporaryDir>();
    _path = _folder->filePath("settings.lines");
    const QMutexLocker locker(&writes_lock);
    writing_threads.clear();
    writes_started.acquire(writes_started.available());
}

void TestSettingsWriter::cleanup()
{
    write_gate.reset();
}

void TestSettingsWriter::changes_are_written_beside_the_caller()
{
    QSettings settings(_path, LINES);
    SettingsWriter writer(settings);
    settings.setValue("notes/last_active_id", 7);
    // The value is there at once; the file follows.
    QCOMPARE(settings.value("notes/last_active_id").toInt(), 7);
    QCOMPARE(file_text(_path), QByteArray());
    QTRY_COMPARE(file_text(_path), QByteArray("notes/last_active_id=7\n"));
    QTRY_VERIFY(!writer.busy());
    settings.setValue("notes/last_active_id", 8);
    QTRY_COMPARE(file_text(_path), QByteArray("notes/last_active_id=8\n"));
    QTRY_VERIFY(!writer.busy());
    const QMutexLocker locker(&writes_lock);
    QCOMPARE(writing_threads.size(), 2);
    for (QThread *thread : std::as_const(writing_threads))
        QVERIFY(thread != QThread::currentThread());
}

void TestSettingsWriter::change_during_a_write_is_written()
{
    QSettings settings(_path, LINES);
    SettingsWriter writer(settings);
    write_gate = std::make_unique<QSemaphore>();
    settings.setValue("a", 1);
    QCoreApplication::processEvents();
    QVERIFY(writes_started.tryAcquire(1, 5000));
    write_gate->release(10);
    // A change after the thread wrote, before the window took in its end.
    QDeadlineTimer deadline(5000);
    while (file_text(_path) != "a=1\n" && !deadline.hasExpired())
        QThread::msleep(1);
    QVERIFY(writer.busy());
    settings.setValue("b", 2);
    QTRY_VERIFY(!writer.busy());
    QCOMPARE(file_text(_path), QByteArray("a=1\nb=2\n"));
}

void TestSettingsWriter::change_left_at_shutdown_is_written()
{
    {
        QSettings settings(_path, LINES);
        SettingsWriter writer(settings);
        settings.setValue("a", 1);
        QCoreApplication::processEvents();
        settings.setValue("b", 2);
    }
    QCOMPARE(file_text(_path), QByteArray("a=1\nb=2\n"));
}

QTEST_MAIN(TestSettingsWriter)
#include "tst_settingswriter.moc"
