#pragma once

// What the history dialog shows for a revision, and the comparison of long
// texts on a thread beside the window: two texts of tens of megabytes take
// seconds to split and compare, during which the window would hold still.

#include "history/unifieddiff.h"
#include "store/note.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <exception>
#include <functional>
#include <memory>

namespace history {

// The texts a comparison shows besides the lines, looked up on the GUI thread.
struct ComparisonTexts {
    QString from_label;
    QString to_label;
    // Shown, with no kinds, when the two sides are equal.
    QString no_changes;
};

// The compared text: title, line feed, tags, two line feeds, body.
QString compared_text(const QString &title, const QString &tags, const QString &body);

// What the view shows for `revision` against `note`: the unified diff from
// the revision's compared text to the note's, three lines of context, with
// the kind of each line, or `texts.no_changes` when the lines are equal.
// Returns early, with nothing, once `stop` is set; it reads nothing else.
DiffText revision_comparison(const NoteRevision &revision, const Note &note,
                             const ComparisonTexts &texts, const std::atomic<bool> *stop = nullptr);

// Both sides together, in UTF-16 units, from which a comparison is computed
// beside the window: below it, it takes a few milliseconds.
inline constexpr qsizetype LONG_COMPARISON = 256 * 1024;
bool is_long_comparison(const NoteRevision &revision, const Note &note);

// Runs one comparison at a time on a pool thread and answers the newest
// request only, on the thread it lives in: a request overtaken or cancelled
// is told to stop, and what it finds is dropped. Neither cancelling nor
// destroying waits for the thread.
class BackgroundComparison : public QObject {
    Q_OBJECT

public:
    using Work = std::function<DiffText(const std::atomic<bool> &stop)>;

    explicit BackgroundComparison(QObject *parent = nullptr);
    ~BackgroundComparison() override;

    // Runs `work`; a request under way is cancelled first.
    void start(Work work);
    // Drops the request under way, if any: it is never answered.
    void cancel();
    // Whether a request is under way: started, and neither answered nor cancelled.
    bool running() const;
    // Comparisons still working on any thread, dropped ones included; they
    // end at their next stopping point.
    static int working();

signals:
    // The newest request's result.
    void finished(const DiffText &shown);
    // The newest request threw (out of memory); nothing is shown.
    void failed(const std::exception_ptr &failure);

private:
    struct Channel;
    void _answer(quint64 request);

    // Shared with the pool's tasks, which outlive this object when dropped.
    std::shared_ptr<Channel> _channel;
    quint64 _request = 0;
    bool _running = false;
};

} // namespace history
