#include "app/previewrenderer.h"

#include "app/linkrewrite.h"
#include "app/log.h"
#include "common/text.h"
#include "editing/editor_patterns.h"
#include "presentation/failure.h"

#include <QHash>
#include <QTextBrowser>
#include <QThread>
#include <QTimer>

#include <chrono>

namespace {

// Lives on the worker thread; every call arrives there as a queued event.
class PreviewWorker : public QObject {
public:
    // A pattern of the worker's own: a shared one would be matched from two
    // threads at once.
    const QRegularExpression link_pattern{editing::NOTE_LINK_PATTERN.pattern(),
                                          editing::NOTE_LINK_PATTERN.patternOptions()};
};

} // namespace

PreviewRenderer::PreviewRenderer(QTextBrowser *view, TextSource text, TitleResolver resolve,
                                 StyleSource style, QObject *parent)
    : QObject(parent), _view(view), _text(std::move(text)), _resolve(std::move(resolve)),
      _style(std::move(style))
{
    _coalesce = new QTimer(this);
    _coalesce->setSingleShot(true);
    _coalesce->setInterval(COALESCE_MS);
    connect(_coalesce, &QTimer::timeout, this, [this] { _start_pending(); });

    _thread = new QThread(this);
    _thread->setObjectName(QStringLiteral("preview renderer"));
    auto *worker = new PreviewWorker;
    worker->moveToThread(_thread);
    connect(_thread, &QThread::finished, worker, &QObject::deleteLater);
    _worker = worker;
    _thread->start(QThread::LowPriority);
}

PreviewRenderer::~PreviewRenderer()
{
    _thread->quit();
    _thread->wait();
    if (_view && _shown && _view->document() == _shown.get())
        _view->setDocument(nullptr);
}

void PreviewRenderer::render(const QString &markdown)
{
    _first_current_job = _job + 1;
    if (_busy) {
        _pending = Request{markdown};
        return;
    }
    _start(Request{markdown});
}

void PreviewRenderer::render_coalesced()
{
    if (_busy || _coalesce->isActive()) {
        // An explicit request still waiting keeps its epoch; typing after it
        // only needs the newest text, which the source gives.
        _pending = Request{};
        return;
    }
    _start(Request{});
}

void PreviewRenderer::_start_pending()
{
    if (_busy || !_pending)
        return;
    // Typing waits out the interval; an explicit request does not.
    if (!_pending->markdown && _coalesce->isActive())
        return;
    const Request request = *std::exchange(_pending, std::nullopt);
    _start(request);
}

void PreviewRenderer::_start(const Request &request)
{
    const QString markdown = request.markdown ? *request.markdown : _text();
    const quint64 job = ++_job;
    _busy = true;
    ++_started;
    _coalesce->start();
    auto *worker = static_cast<PreviewWorker *>(_worker);
    QMetaObject::invokeMethod(
        worker,
        [this, worker, job, markdown] {
            QStringList titles;
            try {
                titles = note_link_titles(markdown, worker->link_pattern);
            } catch (...) {
                // Out of memory: the text is rendered without note links.
                qCWarning(lc_app).noquote()
                    << "Preview links not found:" << failure_text(std::current_exception());
            }
            QMetaObject::invokeMethod(
                this,
                [this, job, markdown, titles] {
                    _guarded([&] { _titles_found(job, markdown, titles); });
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

template <typename Step> void PreviewRenderer::_guarded(Step &&step) noexcept
{
    try {
        step();
    } catch (...) {
        // Out of memory on the GUI thread: the shown rendering stays, the
        // next request starts afresh.
        qCWarning(lc_app).noquote()
            << "Preview step failed:" << failure_text(std::current_exception());
        _busy = false;
        _pending.reset();
    }
}

void PreviewRenderer::_titles_found(quint64 job, const QString &markdown, const QStringList &titles)
{
    if (job < _first_current_job) {
        _busy = false;
        _start_pending();
        return;
    }
    // Each distinct title is looked up once, against the titles stored now.
    QHash<QString, qint64> ids;
    for (const QString &title : titles) {
        if (const std::optional<qint64> id = _resolve(title))
            ids.insert(title, *id);
    }
    const PreviewStyle style = _style();
    Inputs inputs{markdown, ids, style};
    if (_shown_inputs == inputs) {
        _busy = false;
        _start_pending();
        return;
    }
    _rendering_inputs = std::move(inputs);
    QThread *gui = thread();
    const int width = _view ? _view->viewport()->width() : 0;
    const QTextOption::WrapMode wrap =
        _view ? _view->wordWrapMode() : QTextOption::WrapAtWordBoundaryOrAnywhere;
    auto *worker = static_cast<PreviewWorker *>(_worker);
    auto made = std::make_shared<std::promise<std::shared_ptr<QTextDocument>>>();
    _rendering = made->get_future();
    QMetaObject::invokeMethod(
        worker,
        [this, worker, gui, job, markdown, ids, style, width, wrap, made] {
            std::shared_ptr<QTextDocument> document;
            try {
                const QString rewritten = rewrite_note_links(
                    markdown, worker->link_pattern, [&ids](const QRegularExpressionMatch &match) {
                        const QString title = text::trim(match.captured(1));
                        const auto found = ids.constFind(title);
                        return found == ids.constEnd() ? match.captured(0)
                                                       : note_link_markdown(title, *found);
                    });
                std::unique_ptr<QTextDocument> rendered = render_preview_document(rewritten, style);
                lay_out_preview_document(*rendered, width, wrap);
                // Pushed to the GUI thread from here, where it was made; from
                // then on only the GUI thread touches it.
                rendered->moveToThread(gui);
                document.reset(rendered.release());
            } catch (...) {
                // Out of memory: the previous rendering stays shown.
                qCWarning(lc_app).noquote()
                    << "Preview rendering failed:" << failure_text(std::current_exception());
            }
            made->set_value(std::move(document));
            QMetaObject::invokeMethod(
                this, [this, job] { _guarded([&] { _finished(job); }); }, Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

void PreviewRenderer::_finished(quint64 job)
{
    // Set before this call was queued; never waited for here.
    std::shared_ptr<QTextDocument> document;
    if (_rendering.valid() &&
        _rendering.wait_for(std::chrono::seconds(0)) == std::future_status::ready)
        document = _rendering.get();
    _busy = false;
    if (document && job >= _first_current_job && _view) {
        // The previous document stays shown until this call replaces it.
        _view->setDocument(document.get());
        _shown = std::move(document);
        _shown_inputs = std::move(_rendering_inputs);
        emit shown();
    }
    _start_pending();
}
