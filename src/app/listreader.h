#pragma once

// ListReader: reads every place of a note list's view on a thread of its
// own, through a read-only connection of its own to the library. In a large
// library that read is most of what a rebuilt list costs; run beside the
// window's own start, the two overlap, and the window answers meanwhile.
// Only the newest read is answered: one cancelled or overtaken is dropped.
// A read may start ahead of being asked for, while the window is still being
// built; asked for with the same arguments before the library was written,
// it is taken over where it stands.

#include "app/listplaces.h"
#include "store/database.h"

#include <QObject>
#include <QString>
#include <QThreadPool>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

class ListReader : public QObject {
    Q_OBJECT

public:
    // The view's places in list order, or the failure that stopped the read.
    struct Result {
        ListPlaces places;
        std::exception_ptr failure;
    };
    // Called on the GUI thread.
    using Answer = std::function<void(Result &&result)>;

    explicit ListReader(QObject *parent = nullptr);
    // Stops a read that is running and waits for it.
    ~ListReader() override;

    // Reads the places of `view` in order `sort_by` (no search) from the
    // library at `path`; `answer` gets them, unless the read is cancelled or
    // another one is asked for first.
    // A read started ahead with the same arguments and `mark` is taken over.
    void read(const QString &path, const QString &view, const QString &sort_by,
              const NoteRepository::WriteMark &mark, Answer answer);
    // Starts the read that read() is expected to ask for, with the library's
    // write mark now; it goes unanswered until then.
    void read_ahead(const QString &path, const QString &view, const QString &sort_by,
                    const NoteRepository::WriteMark &mark);
    // Drops the answer of the read under way and stops it soon; a read
    // started ahead goes on, to be taken over.
    void cancel();
    // Cancels every read, and waits until they have closed their
    // connections: before the library in use is replaced.
    void stop();
    // Waits for the read under way and gives its result at once instead of
    // through its answer; nothing when no read is under way.
    std::optional<Result> wait();
    // Whether a read runs or its answer is still on its way.
    bool busy() const { return _pending > 0; }

private:
    struct Job;

    // Starts reading on the pool's thread.
    std::shared_ptr<Job> _start(const QString &path, const QString &view, const QString &sort_by,
                                const NoteRepository::WriteMark &mark);
    // A read has ended: answered when it is the read asked for.
    void _ended(const std::shared_ptr<Job> &job);

    // One thread: a newer read waits for an older one to notice it is cancelled.
    QThreadPool _pool;
    std::shared_ptr<Job> _job;
    // Started ahead and not asked for yet.
    std::shared_ptr<Job> _ahead;
    Answer _answer;
    int _pending = 0;
};
