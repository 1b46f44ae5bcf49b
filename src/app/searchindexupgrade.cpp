#include "app/searchindexupgrade.h"

#include "app/log.h"
#include "app/noticebar.h"
#include "common/errors.h"
#include "presentation/i18n.h"
#include "store/database.h"

#include <QDir>
#include <QThread>

#include <sqlite3.h>

#include <algorithm>
#include <chrono>

namespace {

std::atomic<int> pauses{0};

// Longer than SQLite's longest sleep while a write waits for the lock, so a
// write of the window's that waits during a transaction gets in before the next.
constexpr int PAUSE_MS = 120;
constexpr int PAUSE_STEP_MS = 10;
constexpr int UPDATE_MS = 500;

} // namespace

SearchIndexUpgrade::Pause::Pause()
{
    ++pauses;
}

SearchIndexUpgrade::Pause::~Pause()
{
    --pauses;
}

SearchIndexUpgrade::SearchIndexUpgrade(const QString &path, NoticeBar *bar, bool lists,
                                       bool lists_shown, bool search_shown, QObject *parent)
    : QObject(parent), _path(path), _bar(bar), _lists(lists), _lists_shown(lists_shown),
      _search_shown(search_shown)
{
    _thread.reset(QThread::create([this] {
        const auto rest = [this] {
            for (int waited = 0; !_stop && (waited < PAUSE_MS || pauses > 0);
                 waited += PAUSE_STEP_MS)
                QThread::msleep(PAUSE_STEP_MS);
        };
        if (_lists) {
            bool ended = true;
            try {
                ended = NoteRepository::create_list_indexes(_path, [this] { return _stop.load(); });
            } catch (const ScrivelarkError &error) {
                // Lists work without them, only slower; the next start tries again.
                qCWarning(lc_app, "the note list of %s could not be prepared: %s",
                          qUtf8Printable(QDir::toNativeSeparators(_path)),
                          qUtf8Printable(error.message()));
            }
            _lists = false;
            // Queued to this object's thread; dropped with it when the window
            // closes first.
            if (ended)
                QMetaObject::invokeMethod(
                    this, [this] { emit lists_done(); }, Qt::QueuedConnection);
        }
        try {
            NoteRepository store(_path, NoteRepository::Access::Opened);
            const NoteRepository::Progress report = [this](qint64 done, qint64 total) {
                _total = total;
                _done = done;
            };
            while (!_stop) {
                try {
                    if (!store.upgrade_full_text_index_slice(report))
                        break;
                } catch (const DatabaseError &error) {
                    // The window held the library longer than the wait for it:
                    // tried again after the pause.
                    if (error.sqlite_code() != SQLITE_BUSY)
                        throw;
                }
                rest();
            }
        } catch (const ScrivelarkError &error) {
            // Searches go on with the old index; the next start tries again.
            qCWarning(lc_app, "the search index of %s was not upgraded: %s",
                      qUtf8Printable(QDir::toNativeSeparators(_path)),
                      qUtf8Printable(error.message()));
        } catch (const std::exception &error) {
            qCWarning(lc_app, "the search index of %s was not upgraded: %s",
                      qUtf8Printable(QDir::toNativeSeparators(_path)), error.what());
        }
    }));
    connect(_thread.get(), &QThread::finished, this, &SearchIndexUpgrade::_take_notice_away);
    connect(&_update, &QTimer::timeout, this, &SearchIndexUpgrade::_show_progress);
    _update.start(UPDATE_MS);
    _show_progress();
    _thread->start(QThread::LowPriority);
}

SearchIndexUpgrade::~SearchIndexUpgrade()
{
    _stop = true;
    _thread->wait();
}

void SearchIndexUpgrade::_show_progress()
{
    if (!_bar)
        return;
    const bool ours_shown = !_bar->isHidden() && !_shown.isEmpty() && _bar->text() == _shown;
    const bool free = _bar->isHidden() && _shown.isEmpty();
    if (!ours_shown && !free)
        return;
    if (_lists) {
        if (_lists_shown) {
            _shown = i18n::tr(QStringLiteral("startup.preparing_list"));
            _bar->show_notice(_shown);
        }
        return;
    }
    const qint64 total = _total, done = _done;
    // In place: what is left (clearing the old index away) needs no word.
    if (!_search_shown || (total > 0 && done >= total)) {
        _take_notice_away();
        return;
    }
    const int percent = int(total > 0 ? done * 100 / total : 0);
    _shown = i18n::tr(QStringLiteral("startup.upgrading_search"),
                      {{QStringLiteral("percent"), QString::number(percent)}});
    _bar->show_notice(_shown);
}

void SearchIndexUpgrade::_take_notice_away()
{
    _update.stop();
    if (_bar && !_bar->isHidden() && !_shown.isEmpty() && _bar->text() == _shown)
        _bar->dismiss();
    _bar = nullptr;
}
