#include "app/notereader.h"

#include "app/log.h"
#include "app/readconnection.h"
#include "presentation/failure.h"
#include "store/database.h"

#include <QMetaObject>

NoteReader::NoteReader(QObject *parent)
    : QObject(parent), _connection(std::make_shared<ReadConnection>())
{
    _pool.setMaxThreadCount(1);
}

NoteReader::~NoteReader()
{
    cancel();
    _pool.waitForDone();
}

void NoteReader::cancel()
{
    ++_request;
    // A long note read for nothing is not kept until the next read.
    _newest.reset();
}

void NoteReader::release_connection()
{
    _pool.waitForDone();
    _connection->drop();
}

void NoteReader::read(const QString &path, const std::optional<fileops::FileIdentity> &file,
                      qint64 note_id, Answer answer)
{
    _start<Note>(
        path, file, [note_id](NoteRepository &store) { return store.get(note_id); },
        std::move(answer));
}

void NoteReader::read_history(const QString &path, const std::optional<fileops::FileIdentity> &file,
                              qint64 note_id, HistoryAnswer answer)
{
    _start<History>(
        path, file,
        [note_id](NoteRepository &store) {
            History history{store.get(note_id), {}};
            history.revisions = store.revisions(note_id);
            return history;
        },
        std::move(answer));
}

template <typename Result>
void NoteReader::_start(const QString &path, const std::optional<fileops::FileIdentity> &file,
                        std::function<Result(NoteRepository &)> read,
                        std::function<void(const std::optional<Result> &)> answer)
{
    const quint64 request = ++_request;
    // The answer stays on this thread; the result comes back through a
    // future, whose hand-over the thread sanitizer sees, as it cannot see
    // Qt's queue.
    auto promise = std::make_shared<std::promise<std::optional<Result>>>();
    auto result = std::make_shared<std::future<std::optional<Result>>>(promise->get_future());
    _newest = {request, [result, answer = std::move(answer)] { answer(result->get()); }};
    _pool.start(
        [this, connection = _connection, path, file, read = std::move(read), request, promise] {
            std::optional<Result> read_result;
            // A request overtaken while it waited is not read at all.
            if (request == _request.load()) {
                try {
                    // A kept connection may be on a file that the path no
                    // longer names, or on an older one than it.
                    read_result = read(connection->at(path, file));
                } catch (...) {
                    // A connection that failed once is opened again for the next read.
                    connection->drop();
                    qCWarning(lc_app).noquote() << "A note could not be read beside the window:"
                                                << failure_text(std::current_exception());
                }
            }
            promise->set_value(std::move(read_result));
            // The destructor waits for this lambda, so `this` outlives the call;
            // the answer runs on the GUI thread.
            QMetaObject::invokeMethod(
                this, [this, request] { _answer(request); }, Qt::QueuedConnection);
        });
}

void NoteReader::_answer(quint64 request)
{
    if (request != _request || !_newest || _newest->request != request)
        return;
    Newest newest = std::move(*std::exchange(_newest, std::nullopt));
    newest.answer();
}
