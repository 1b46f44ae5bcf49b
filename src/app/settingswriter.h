#pragma once

// SettingsWriter: writes a settings object's changes to its file on a thread
// of its own. QSettings writes them on the next turn of the event loop, with
// a lock file, two fdatasyncs and a rename: opening a note records it as the
// last one, and on a slow or busy disk every open paused the window for that.
// The values change in memory at once, for every QSettings of the process;
// only the file is written beside the window. QSettings holds the file's
// lock through a write, so a settings call made during one waits for it, as
// every change did before. An explicit sync() still writes on the caller's
// thread, for callers that check its status.

#include <QObject>
#include <QThreadPool>

class QSettings;

class SettingsWriter : public QObject {
    Q_OBJECT

public:
    // Takes over writing `settings`' changes; `settings` must outlive it.
    explicit SettingsWriter(QSettings &settings, QObject *parent = nullptr);
    // Waits for a write under way.
    ~SettingsWriter() override;

    // Whether a write runs or its end has not been taken in yet.
    bool busy() const { return _writing; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _written();

    QSettings &_settings;
    QThreadPool _pool;
    bool _writing = false;
    // True while QSettings is let take its own update: the thread has
    // written the file, so it finds nothing left to write.
    bool _passing = false;
};
