#include "app/backgroundwork.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QProgressDialog>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>

namespace background_work {

namespace {

// Neither Escape nor the title bar's close button takes it away: the
// windows it blocks would take input while the work still runs.
class BusyDialog : public QProgressDialog {
public:
    using QProgressDialog::QProgressDialog;
    void reject() override {}

protected:
    void closeEvent(QCloseEvent *event) override { event->ignore(); }
};

} // namespace

void run(QWidget *parent, const QString &label, const std::function<void(const Progress &)> &work)
{
    std::atomic<qint64> done{0}, total{0};
    std::exception_ptr failure;
    std::unique_ptr<QThread> thread(QThread::create([&] {
        try {
            work([&](qint64 part, qint64 whole) {
                total = whole;
                done = part;
            });
        } catch (...) {
            failure = std::current_exception();
        }
    }));

    // Shown at once: while it is up, Qt refuses to close the windows it
    // blocks, so no window goes while the work uses what it holds.
    BusyDialog progress(parent);
    progress.setWindowModality(Qt::ApplicationModal);
    progress.setWindowTitle(QStringLiteral("Scrivelark"));
    progress.setLabelText(label);
    progress.setCancelButton(nullptr);
    progress.setAutoReset(false);
    progress.setAutoClose(false);
    progress.setMinimumDuration(0);
    const auto show_state = [&] {
        const qint64 whole = total, part = done;
        // Until the work counts, a busy indicator.
        if (whole <= 0) {
            progress.setRange(0, 0);
        } else {
            progress.setRange(0, 1000);
            progress.setValue(int(std::min<qint64>(part, whole) * 1000 / whole));
        }
    };
    show_state();
    progress.show();
    QTimer update;
    QObject::connect(&update, &QTimer::timeout, &progress, show_state);
    update.start(100);

    QEventLoop loop;
    QObject::connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit);
    thread->start();
    // Keys and clicks wait for the end: nothing typed meanwhile can miss
    // the work or be undone by it.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    thread->wait();
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace background_work
