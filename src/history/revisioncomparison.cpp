#include "history/revisioncomparison.h"

#include "common/text.h"

#include <QMetaObject>
#include <QThreadPool>

#include <mutex>
#include <optional>
#include <variant>

namespace history {

namespace {

std::atomic<int> working_comparisons{0};

} // namespace

QString compared_text(const QString &title, const QString &tags, const QString &body)
{
    return title + u'\n' + tags + QStringLiteral("\n\n") + body;
}

namespace {

// The lines of compared_text(title, tags, body), viewing `head` (filled
// here) and `body`. The head ends with a line feed, so no line and no
// carriage return with its line feed spans the two: the body, tens of
// megabytes long, is neither copied whole nor line by line.
QList<QStringView> compared_lines(const QString &title, const QString &tags, const QString &body,
                                  QString &head)
{
    head = compared_text(title, tags, QString());
    QList<QStringView> lines = text::line_views(head);
    lines += text::line_views(body);
    return lines;
}

} // namespace

DiffText revision_comparison(const NoteRevision &revision, const Note &note,
                             const ComparisonTexts &texts, const std::atomic<bool> *stop)
{
    const auto stopped = [stop] { return stop && stop->load(std::memory_order_relaxed); };
    QString source_head;
    const QList<QStringView> source =
        compared_lines(revision.title(), revision.tags(), revision.body(), source_head);
    if (stopped())
        return {};
    QString current_head;
    const QList<QStringView> current =
        compared_lines(note.title(), note.tags(), note.body(), current_head);
    if (stopped())
        return {};
    DiffText shown = unified_diff_with_kinds(source, current, texts.from_label, texts.to_label);
    if (shown.text.isEmpty())
        shown.text = texts.no_changes;
    return shown;
}

bool is_long_comparison(const NoteRevision &revision, const Note &note)
{
    const qsizetype units = revision.title().size() + revision.tags().size() +
                            revision.body().size() + note.title().size() + note.tags().size() +
                            note.body().size();
    return units >= LONG_COMPARISON;
}

// What the pool's task and the object share. The mutex orders the task's
// hand-over against the object's end, so a task never posts to a destroyed
// object, and makes its result visible to the GUI thread.
struct BackgroundComparison::Channel {
    std::mutex mutex;
    BackgroundComparison *owner = nullptr;
    // The newest request's stop flag, and what it found once it ended.
    quint64 request = 0;
    std::shared_ptr<std::atomic<bool>> stop;
    std::optional<std::variant<DiffText, std::exception_ptr>> result;
};

BackgroundComparison::BackgroundComparison(QObject *parent)
    : QObject(parent), _channel(std::make_shared<Channel>())
{
    _channel->owner = this;
}

BackgroundComparison::~BackgroundComparison()
{
    cancel();
    const std::lock_guard lock(_channel->mutex);
    _channel->owner = nullptr;
}

void BackgroundComparison::start(Work work)
{
    cancel();
    const quint64 request = ++_request;
    auto stop = std::make_shared<std::atomic<bool>>(false);
    {
        const std::lock_guard lock(_channel->mutex);
        _channel->request = request;
        _channel->stop = stop;
        _channel->result.reset();
    }
    _running = true;
    ++working_comparisons;
    QThreadPool::globalInstance()->start(
        [channel = _channel, work = std::move(work), stop, request] {
            std::variant<DiffText, std::exception_ptr> result;
            if (!stop->load()) {
                try {
                    result = work(*stop);
                } catch (...) {
                    result = std::current_exception();
                }
            }
            {
                const std::lock_guard lock(channel->mutex);
                // Overtaken or cancelled meanwhile: nobody waits for it.
                if (!stop->load() && channel->owner && channel->request == request) {
                    channel->result = std::move(result);
                    // Posted under the lock, so the owner still exists; its
                    // destructor drops what is posted to it and not yet run.
                    BackgroundComparison *owner = channel->owner;
                    QMetaObject::invokeMethod(
                        owner, [owner, request] { owner->_answer(request); }, Qt::QueuedConnection);
                }
            }
            --working_comparisons;
        });
}

void BackgroundComparison::cancel()
{
    _running = false;
    const std::lock_guard lock(_channel->mutex);
    if (_channel->stop)
        _channel->stop->store(true);
    _channel->stop.reset();
    _channel->result.reset();
}

bool BackgroundComparison::running() const
{
    return _running;
}

int BackgroundComparison::working()
{
    return working_comparisons.load();
}

void BackgroundComparison::_answer(quint64 request)
{
    std::optional<std::variant<DiffText, std::exception_ptr>> result;
    {
        const std::lock_guard lock(_channel->mutex);
        if (!_running || request != _request || _channel->request != request)
            return;
        result = std::exchange(_channel->result, std::nullopt);
        _channel->stop.reset();
    }
    _running = false;
    if (!result)
        return;
    if (auto *failure = std::get_if<std::exception_ptr>(&*result))
        emit failed(*failure);
    else
        emit finished(std::get<DiffText>(*result));
}

} // namespace history
