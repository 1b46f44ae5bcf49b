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
    const quint64 request = ++_request;
    // The answer stays on this thread; the note comes back through a future,
    // whose hand-over the thread sanitizer sees, as it cannot see Qt's queue.
    auto promise = std::make_shared<std::promise<std::optional<Note>>>();
    _newest = {request, promise->get_future(), std::move(answer)};
    _pool.start([this, connection = _connection, path, file, note_id, request, promise] {
        std::optional<Note> note;
        // A request overtaken while it waited is not read at all.
        if (request == _request.load()) {
            try {
                // A kept connection may be on a file that the path no
                // longer names, or on an older one than it.
                note = connection->at(path, file).get(note_id);
            } catch (...) {
                // A connection that failed once is opened again for the next read.
                connection->drop();
                qCWarning(lc_app).noquote() << "A note could not be read beside the window:"
                                            << failure_text(std::current_exception());
            }
        }
        promise->set_value(std::move(note));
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
    newest.answer(newest.note.get());
}
