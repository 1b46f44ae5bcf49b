#pragma once

// BacklinkSearch: finds the notes linking to a note on a thread of its own,
// through a read-only connection of its own to the library. In a library of
// many notes the full-text lookup behind backlinks takes about as long as
// drawing the opened note, or longer: run beside it, the two overlap.
// Only the newest request is answered: an older one is not looked up, or
// stops where it is. A lookup may start ahead of being asked for, while the
// window is still being built; asked for with the same arguments before the
// library was written, it is taken over where it stands.

#include "store/database.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QThreadPool>

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

class ReadConnection;

class BacklinkSearch : public QObject {
    Q_OBJECT

public:
    // The linking notes' ids in the panel's order, or nothing when the
    // lookup failed. Called on the GUI thread.
    using Answer = std::function<void(const std::optional<QList<qint64>> &ids)>;

    explicit BacklinkSearch(QObject *parent = nullptr);
    // Waits for a lookup that is running.
    ~BacklinkSearch() override;

    // Looks up the notes linking to `note_id` in the library at `path`,
    // whose write mark is `mark`; a lookup started ahead with the same
    // arguments is taken over.
    void find(const QString &path, qint64 note_id, bool include_archived,
              const NoteRepository::WriteMark &mark, Answer answer);
    // Starts the lookup that find() is expected to ask for; it goes
    // unanswered until then, and its failure unreported.
    void find_ahead(const QString &path, qint64 note_id, bool include_archived,
                    const NoteRepository::WriteMark &mark);
    // The excerpt of a linking note for the panel's row (backlink_excerpt of
    // its body for `target_title`), or nothing when it could not be read.
    // Answered unless cancel() is called first; requests made since find()
    // do not drop one another. Called on the GUI thread.
    using ExcerptAnswer = std::function<void(const std::optional<QString> &excerpt)>;
    void excerpt(const QString &path, qint64 source_id, const QString &target_title,
                 ExcerptAnswer answer);
    // Drops the answer of every request made so far; a lookup started ahead
    // goes on, to be taken over.
    void cancel();
    // Waits for the lookups handed over, then closes the connection: before
    // the store in use is replaced, the same path may name another file and
    // the old one must not be kept open. The next lookup opens it again.
    void release_connection();
    // Whether a lookup runs or its answer is still on its way.
    bool busy() const { return _pending > 0; }

private:
    struct Overtaken;
    struct Ahead;

    // Looks up on the pool's thread; `stopped` tells it to stop.
    static std::optional<QList<qint64>> _look_up(ReadConnection &connection, const QString &path,
                                                 qint64 note_id, bool include_archived,
                                                 const std::function<bool()> &stopped);
    // A lookup started ahead has ended, or was taken over after it ended.
    void _ahead_answered(const std::shared_ptr<Ahead> &ahead);
    // Stops the lookup started ahead, unless it was taken over.
    void _drop_ahead();

    // Hands `value` to `answer` on the GUI thread, logging `failure` first.
    template <typename Value, typename Handler>
    void _answer(quint64 request, Value value, std::exception_ptr failure, const Handler &answer,
                 const char *failed);

    // One thread: lookups run one after another on one connection.
    QThreadPool _pool;
    // Used only on the pool's thread.
    std::shared_ptr<ReadConnection> _connection;
    // The newest request; read by the pool's thread to skip overtaken ones.
    std::atomic<quint64> _request = 0;
    int _pending = 0;
    // Started ahead and not asked for yet; taken over and not answered yet.
    std::shared_ptr<Ahead> _ahead;
    std::shared_ptr<Ahead> _taken_over;
};
