#pragma once

// Renders note bodies for the preview pane off the GUI thread. The GUI
// thread only reads the text, looks each distinct link title up once and
// swaps the finished document in; parsing and styling run on a worker
// thread. At most one rendering runs at a time; the newest request waits
// for it, and requests from typing are coalesced.

#include "app/previewdocument.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <utility>

class QTextBrowser;
class QThread;
class QTimer;

class PreviewRenderer : public QObject {
    Q_OBJECT

public:
    // Resolves a trimmed link title to a note id; never throws.
    using TitleResolver = std::function<std::optional<qint64>(const QString &title)>;
    // The text a coalesced rendering shows, read when it starts.
    using TextSource = std::function<QString()>;
    // The look a rendering starting now uses.
    using StyleSource = std::function<PreviewStyle()>;

    // Typing renders at most once per this interval.
    static constexpr int COALESCE_MS = 150;

    PreviewRenderer(QTextBrowser *view, TextSource text, TitleResolver resolve, StyleSource style,
                    QObject *parent = nullptr);
    // Stops the worker; a rendering in progress is finished and dropped.
    ~PreviewRenderer() override;

    // Renders `markdown` as soon as the worker is free. Results of earlier
    // requests still under way are dropped.
    void render(const QString &markdown);
    // Renders the current text now, or once the interval since the last
    // start has passed and the worker is free.
    void render_coalesced();

    // Renderings started so far.
    int renders_started() const { return _started; }
    // True while a rendering is under way or waiting to start.
    bool busy() const { return _busy || _pending.has_value(); }

signals:
    // A finished document is now shown.
    void shown();

private:
    struct Request {
        std::optional<QString> markdown; // no value: read the text source
    };
    void _start(const Request &request);
    void _titles_found(quint64 job, const QString &markdown, const QStringList &titles);
    void _finished(quint64 job);
    void _start_pending();
    // Runs a step on the GUI thread; nothing it throws leaves the event handler.
    template <typename Step> void _guarded(Step &&step) noexcept;

    QPointer<QTextBrowser> _view;
    TextSource _text;
    TitleResolver _resolve;
    StyleSource _style;
    QThread *_thread = nullptr;
    QObject *_worker = nullptr;
    QTimer *_coalesce = nullptr;
    std::shared_ptr<QTextDocument> _shown;
    // What the shown document was rendered from: the same inputs again
    // (typing in the title while the body is shown) render nothing.
    struct Inputs {
        QString markdown;
        QHash<QString, qint64> ids;
        PreviewStyle style;
        bool operator==(const Inputs &) const = default;
    };
    std::optional<Inputs> _shown_inputs;
    std::optional<Inputs> _rendering_inputs;
    // The rendering under way comes back through a future, whose hand-over
    // the thread sanitizer sees, as it cannot see Qt's event queue.
    std::future<std::shared_ptr<QTextDocument>> _rendering;
    std::optional<Request> _pending;
    bool _busy = false;
    int _started = 0;
    quint64 _job = 0;
    // Jobs started before this one are stale: their results are dropped.
    quint64 _first_current_job = 0;
};
