#pragma once

// BackgroundSearch: finds the notes a search matches on a thread of its own,
// through a connection of its own. For a library whose full-text index is of
// the older form, where a word's first letter merges the lists of every word
// it starts (seconds at a million notes): the window answers meanwhile. One
// search runs at a time; a newer one replaces one waiting, and interrupts the
// one running, whose result is dropped.

#include <QObject>
#include <QString>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class QThread;
struct sqlite3;

class BackgroundSearch : public QObject {
    Q_OBJECT

public:
    // The ids a search found, ascending; no value when it failed (logged).
    using Found = std::function<void(std::optional<std::vector<qint64>> ids)>;

    // `found` is called on this object's thread, for the latest search only.
    explicit BackgroundSearch(Found found, QObject *parent = nullptr);
    // Interrupts the search under way and waits for the thread.
    ~BackgroundSearch() override;

    // Searches the library at `path` for the notes `query` finds.
    void start(const QString &path, const QString &query);
    // Drops the search asked for last: its result is not reported.
    void cancel();
    // A search was asked for and its result is not in yet.
    bool searching() const { return _wanted != 0; }

private:
    struct Request {
        quint64 ticket = 0;
        QString path;
        QString query;
    };
    void _run();
    void _deliver(quint64 ticket, std::optional<std::vector<qint64>> ids);

    Found _found;
    std::unique_ptr<QThread> _thread;
    // The ticket of the search whose result is wanted; 0 for none.
    quint64 _wanted = 0;
    quint64 _last_ticket = 0;

    std::mutex _mutex;
    std::condition_variable _wake;
    // Under _mutex.
    std::optional<Request> _pending;
    sqlite3 *_running = nullptr;
    bool _stop = false;
};
