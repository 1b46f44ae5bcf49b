#include "app/settingswriter.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>
#include <QSettings>

SettingsWriter::SettingsWriter(QSettings &settings, QObject *parent)
    : QObject(parent), _settings(settings)
{
    _pool.setMaxThreadCount(1);
    _settings.installEventFilter(this);
}

SettingsWriter::~SettingsWriter()
{
    _settings.removeEventFilter(this);
    // What the thread has not written, the settings object writes as it is
    // destroyed: it still holds its changes as pending.
    _pool.waitForDone();
}

// QSettings asks itself for an update (posted once per batch of changes) to
// write its file; the thread writes it instead.
bool SettingsWriter::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != &_settings || event->type() != QEvent::UpdateRequest || _passing)
        return false;
    if (_writing)
        return true;
    _writing = true;
    _pool.start([this, file = _settings.fileName(), format = _settings.format()] {
        // Every QSettings of a file in one process shares its changes, and
        // writes them all.
        QSettings(file, format).sync();
        QMetaObject::invokeMethod(this, &SettingsWriter::_written, Qt::QueuedConnection);
    });
    return true;
}

void SettingsWriter::_written()
{
    _writing = false;
    // The settings object writes again only after its update has run. It now
    // finds the file as the thread left it, unless a change came during the
    // write: that change it writes itself, as QSettings does.
    _passing = true;
    QEvent update(QEvent::UpdateRequest);
    QCoreApplication::sendEvent(&_settings, &update);
    _passing = false;
}
