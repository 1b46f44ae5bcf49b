#pragma once

// SearchIndexUpgrade: brings a library made by an older version up to date
// while the window is in use: first the note list's indexes, if missing,
// then the full-text index made anew. A thread of its own works through a
// connection of its own. A list index is made in one statement that gives
// way to every save (it is made again once saves pause); the full-text index
// one short transaction at a time, searches using the old index until the
// new one takes its place. Stopped (by the window
// closing, or the program ending in any way), it leaves what it did, and
// the next start goes on from there. How far it is shows in the window's
// notice bar, which never takes a key or the focus.

#include <QObject>
#include <QString>
#include <QTimer>

#include <atomic>
#include <memory>

class NoticeBar;
class QThread;

class SearchIndexUpgrade : public QObject {
    Q_OBJECT

public:
    // Starts at once; `bar` may be null (nothing shown). With `lists`, the
    // list indexes are made first; that is shown only with `lists_shown`
    // (the list waits for them), and the full-text work only with
    // `search_shown`: clearing an old index away needs no word.
    SearchIndexUpgrade(const QString &path, NoticeBar *bar, bool lists, bool lists_shown,
                       bool search_shown, QObject *parent = nullptr);
    // Stops after the transaction under way, and waits for it.
    ~SearchIndexUpgrade() override;

    // While one exists, no upgrade starts another transaction: a copy of the
    // library (SQLite's online backup) starts over at every write of another
    // connection, and would never end.
    class Pause {
    public:
        Pause();
        ~Pause();
        Pause(const Pause &) = delete;
        Pause &operator=(const Pause &) = delete;
    };

signals:
    // The list indexes asked for are made, or could not be; not when stopped.
    void lists_done();

private:
    void _show_progress();
    // Takes this upgrade's notice away: the new index is in place, or the
    // work has ended.
    void _take_notice_away();

    QString _path;
    NoticeBar *_bar;
    std::unique_ptr<QThread> _thread;
    std::atomic<bool> _stop{false};
    std::atomic<qint64> _done{0}, _total{0};
    // True while the list indexes are being made.
    std::atomic<bool> _lists{false};
    bool _lists_shown;
    bool _search_shown;
    QTimer _update;
    // What this upgrade last put into the bar; the bar is left alone once it
    // shows something else or the user closed it.
    QString _shown;
};
