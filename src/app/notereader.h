#pragma once

// NoteReader: reads a note whole on a thread of its own, through a read-only
// connection of its own to the library. SQLite takes about half a second to
// read a body of 30 MB: on the GUI thread the window would hold still
// meanwhile. Only the newest request is answered: an older one's answer is
// dropped, so a note left while it was read never reaches the fields.

#include "common/fileops.h"
#include "store/note.h"

#include <QList>

#include <QObject>
#include <QString>
#include <QThreadPool>

#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <optional>

class NoteRepository;
class ReadConnection;

class NoteReader : public QObject {
    Q_OBJECT

public:
    // The note, or no value when it could not be read (logged). Called on
    // the GUI thread.
    using Answer = std::function<void(const std::optional<Note> &note)>;

    explicit NoteReader(QObject *parent = nullptr);
    // Waits for a read that is running; its answer is dropped.
    ~NoteReader() override;

    // Reads note `note_id` of the library at `path`, which must be the file
    // `file` (the caller's store's file_identity): another library put at
    // the path since is not read.
    void read(const QString &path, const std::optional<fileops::FileIdentity> &file, qint64 note_id,
              Answer answer);
    // A note and its revisions, newest first: what its history shows.
    struct History {
        Note note;
        QList<NoteRevision> revisions;
    };
    using HistoryAnswer = std::function<void(const std::optional<History> &history)>;
    // Reads the history of note `note_id` as read() reads the note; it is
    // the newest request as read() is.
    void read_history(const QString &path, const std::optional<fileops::FileIdentity> &file,
                      qint64 note_id, HistoryAnswer answer);
    // Drops the answer of every request made so far.
    void cancel();
    // Waits for the reads handed over, then closes the connection: before
    // the store in use is replaced, the same path may name another file and
    // the old one must not be kept open. The next read opens it again.
    void release_connection();

private:
    // The newest request, and what to do with its result once it came.
    struct Newest {
        quint64 request = 0;
        std::function<void()> answer;
    };
    // Runs `read` on the pool's thread against the library and hands what it
    // gives to `answer` on this one: no value when it threw (logged).
    template <typename Result>
    void _start(const QString &path, const std::optional<fileops::FileIdentity> &file,
                std::function<Result(NoteRepository &)> read,
                std::function<void(const std::optional<Result> &)> answer);
    void _answer(quint64 request);

    // One thread: reads run one after another on one connection.
    QThreadPool _pool;
    // Used only on the pool's thread.
    std::shared_ptr<ReadConnection> _connection;
    // The newest request; read by the pool's thread to skip overtaken ones.
    std::atomic<quint64> _request = 0;
    std::optional<Newest> _newest;
};
