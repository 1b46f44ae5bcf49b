#pragma once

// Copies a library's write-ahead log into its file on a thread of its own,
// through a connection of its own, for the store whose commits filled the
// log: in a large library a checkpoint takes from a tenth of a second to a
// second, which the committing thread (the GUI's) would otherwise wait for.
// Requests made while one runs are taken together; one that cannot run now
// (a reader holds the log, another checkpoint runs) is left to the next.

#include <QString>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

class NoteRepository;

namespace store_detail {

struct FileLook;

class CheckpointThread {
public:
    // `look` is the requesting store's look at its file: the thread writes
    // only into the file that look is of, and only while nobody found it
    // replaced.
    CheckpointThread(const QString &path, std::shared_ptr<FileLook> look);
    // Lets a checkpoint under way end, closes the connection, ends the thread.
    ~CheckpointThread();
    CheckpointThread(const CheckpointThread &) = delete;
    CheckpointThread &operator=(const CheckpointThread &) = delete;

    // Asks for a checkpoint; returns at once.
    void request();
    // False once the thread could not open its connection to the file:
    // the requesting store then checkpoints itself.
    bool serves() const;
    // Whether a checkpoint is asked for or running.
    bool busy() const;
    // Returns once no checkpoint is asked for or running.
    void wait() const;
    // While above 0, no checkpoint starts; requests wait (tests).
    static std::atomic<int> held;

private:
    // The thread's connection, or null when it is not to the requesting
    // store's file.
    std::unique_ptr<NoteRepository> _open() const;
    void _run();

    const QString _path;
    const std::shared_ptr<FileLook> _look;
    mutable std::mutex _mutex;
    mutable std::condition_variable _changed;
    bool _requested = false;
    bool _running = false;
    bool _stop = false;
    bool _serves = true;
    std::thread _thread;
};

} // namespace store_detail
