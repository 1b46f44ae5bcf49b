#include "editing/editor.h"

#include "common/text.h"
#include "editing/documenttext.h"
#include "editing/log.h"
#include "editing/spellcheck.h"
#include "editing/spellwordlist.h"
#include "presentation/failure.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QHash>
#include <QPromise>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QThreadPool>
#include <QTimer>

#include <tuple>

namespace {

// Builds a spell checker on Qt's thread pool. A named type rather than a
// lambda, so that the thread checker's report of its hand-over, which Qt's
// pool makes behind a lock it cannot see, can be named.
template <typename Loaded> struct CheckerLoadTask {
    std::shared_ptr<QPromise<Loaded>> promise;
    QString language;
    QString path;

    void operator()() const
    {
        Loaded loaded;
        try {
            loaded.checker = std::make_shared<OfflineSpellChecker>(language, path);
        } catch (...) {
            loaded.failure = std::current_exception();
        }
        promise->addResult(std::move(loaded));
        promise->finish();
    }
};

// Paths are compared as paths: "a//b" and "a/./b" name the same file.
QString as_path(const QString &path)
{
    return path.isEmpty() ? path : QDir::cleanPath(path);
}

// What identifies the content of a file for "has it changed": presence, size, time.
QString file_stamp(const QString &path)
{
    if (path.isEmpty())
        return QStringLiteral("-");
    const QFileInfo info(path);
    if (!info.exists())
        return path + QStringLiteral("|absent");
    return QStringLiteral("%1|%2|%3")
        .arg(path)
        .arg(info.size())
        .arg(info.lastModified().toMSecsSinceEpoch());
}

// The text of the blocks from first to last as toPlainText gives it: block
// and line separators as line feeds, non-breaking spaces as spaces.
QString plain_text(const QTextBlock &first, const QTextBlock &last)
{
    QString out;
    for (QTextBlock block = first; block.isValid(); block = block.next()) {
        out += block.text();
        if (block == last)
            break;
        out += QLatin1Char('\n');
    }
    for (QChar &c : out) {
        switch (c.unicode()) {
        case 0xfdd0:
        case 0xfdd1:
        case QChar::ParagraphSeparator:
        case QChar::LineSeparator:
            c = QLatin1Char('\n');
            break;
        case QChar::Nbsp:
            c = QLatin1Char(' ');
            break;
        default:
            break;
        }
    }
    return out;
}

// Every this many blocks the fence scan leaves a checkpoint.
constexpr int FENCE_CHECKPOINT_BLOCKS = 4096;

} // namespace

MarkdownTextEdit::MarkdownTextEdit(QWidget *parent) : QPlainTextEdit(parent)
{
    // Pointer moves without a pressed button must reach mouseMoveEvent for the link hand.
    setMouseTracking(true);
    _spellcheck_timer = new QTimer(this);
    _spellcheck_timer->setSingleShot(true);
    _spellcheck_timer->setInterval(SPELLCHECK_DELAY_MS);
    connect(_spellcheck_timer, &QTimer::timeout, this, &MarkdownTextEdit::_spellcheck_due);
    connect(this, &QPlainTextEdit::textChanged, this, &MarkdownTextEdit::schedule_spellcheck);
    // Kept from the first change on, so that a save never reads the whole
    // text of a long note on this thread.
    document_text(document());
    // Told of a change before Qt lays the changed lines out.
    connect(document(), &QTextDocument::contentsChange, this,
            [this, text = document()](int position, int /*removed*/, int added) {
                _keep_glyphs(text, position, added);
            });
    // The editor's own scrolling (the caret moved out of view) moves the
    // scroll bar with its signals blocked: updateRequest tells every scroll.
    connect(this, &QPlainTextEdit::updateRequest, this, [this](const QRect &, int dy) {
        if (dy != 0)
            _view_scrolled();
    });
}

MarkdownTextEdit::~MarkdownTextEdit() = default;

void MarkdownTextEdit::setPlainText(const QString &text)
{
    _misspellings.clear();
    _clear_underlines();
    QPlainTextEdit::setPlainText(text);
}

QString MarkdownTextEdit::note_text() const
{
    _whole_text_units += document()->characterCount() - 1;
    return editing::note_text_of(document()->toRawText());
}

qsizetype MarkdownTextEdit::text_units_read() const
{
    return _whole_text_units + document_text(document())->units_read();
}

TextSlices MarkdownTextEdit::note_text_slices() const
{
    return document_text(document())->text();
}

// Qt shapes a line's glyphs when it lays the line out and drops them at
// once, unless its layout is told to keep them: drawing the line, placing
// the caret or an underline shaped it all over again, several times for
// every note opened. Kept, they cost tens of bytes a character, so only a
// text of ordinary length keeps them.
void MarkdownTextEdit::_keep_glyphs(QTextDocument *text, int position, int added)
{
    const QTextBlock first = text->findBlock(position);
    const QTextBlock last = text->findBlock(position + added);
    if (text->characterCount() > KEEP_GLYPHS_UP_TO) {
        // Lines the change made are new and keep nothing; the lines at its
        // ends may be older ones that did.
        for (QTextBlock end : {first, last})
            if (end.isValid())
                end.layout()->setCacheEnabled(false);
        return;
    }
    for (QTextBlock block = first; block.isValid(); block = block.next()) {
        block.layout()->setCacheEnabled(true);
        if (block == last)
            break;
    }
}

void MarkdownTextEdit::configure_spellcheck(const std::optional<QString> &language,
                                            const QString &personal_dictionary)
{
    _spellcheck_enabled = language.has_value();
    if (language) {
        const QString path = as_path(personal_dictionary);
        if (language != _spellcheck_language || path != _personal_dictionary) {
            _spellchecker.reset();
            _failed_source.reset();
            _loading_source.reset();
            _spellcheck_language = language;
            _personal_dictionary = path;
        }
        schedule_spellcheck();
        return;
    }
    _spellchecker.reset();
    _failed_source.reset();
    _loading_source.reset();
    _spellcheck_language.reset();
    _personal_dictionary.reset();
    _spellcheck_timer->stop();
    _misspellings.clear();
    _clear_underlines();
}

void MarkdownTextEdit::schedule_spellcheck()
{
    if (!_spellcheck_enabled)
        return;
    _spellcheck_timer->start();
    // A language's word list takes about as long to read as the delay
    // lasts: it is read meanwhile, so the check finds it when it falls due.
    if (!_spellchecker)
        _start_checker_load();
}

void MarkdownTextEdit::run_spellcheck()
{
    // A run that fails is abandoned: the previous underlines stay.
    try {
        _check_now();
    } catch (...) {
        qCWarning(lc_editing).noquote()
            << "Spell check failed:" << failure_text(std::current_exception());
    }
}

void MarkdownTextEdit::_spellcheck_due()
{
    if (_spellcheck_enabled && !_spellchecker) {
        _start_checker_load();
        return;
    }
    run_spellcheck();
}

void MarkdownTextEdit::_start_checker_load()
{
    if (!_spellcheck_language || !_personal_dictionary)
        return;
    const CheckerSource source = _checker_source();
    if ((_failed_source && *_failed_source == source) ||
        (_loading_source && *_loading_source == source))
        return;
    _loading_source = source;
    if (!_checker_load) {
        _checker_load = new QFutureWatcher<LoadedChecker>(this);
        connect(_checker_load, &QFutureWatcherBase::finished, this,
                &MarkdownTextEdit::_checker_loaded);
    }
    // The language's list and the personal list may take a while to read:
    // the editor keeps taking keys meanwhile.
    auto promise = std::make_shared<QPromise<LoadedChecker>>();
    _checker_load->setFuture(promise->future());
    promise->start();
    QThreadPool::globalInstance()->start(
        CheckerLoadTask<LoadedChecker>{promise, *_spellcheck_language, *_personal_dictionary});
}

void MarkdownTextEdit::_checker_loaded()
{
    const std::optional<CheckerSource> source = std::exchange(_loading_source, std::nullopt);
    const QFuture<LoadedChecker> future = _checker_load->future();
    if (!source || future.resultCount() == 0)
        return;
    const LoadedChecker loaded = future.result();
    // Built for a language or list that is no longer set, or made
    // unnecessary by a check that could not wait: dropped.
    if (_spellchecker || source->language != _spellcheck_language.value_or(QString()) ||
        source->personal_dictionary != _personal_dictionary.value_or(QString()))
        return;
    if (loaded.failure) {
        _checker_failed(*source, loaded.failure);
        return;
    }
    _spellchecker = std::make_unique<OfflineSpellChecker>(std::move(*loaded.checker));
    _failed_source.reset();
    // Read before the check fell due: the timer still runs it then.
    if (!_spellcheck_timer->isActive())
        run_spellcheck();
}

void MarkdownTextEdit::_checker_failed(const CheckerSource &source,
                                       const std::exception_ptr &failure)
{
    _failed_source = source;
    const QString message = failure_text(failure);
    qCWarning(lc_editing).noquote() << "Spell checking is off:" << message;
    try {
        std::rethrow_exception(failure);
    } catch (const PersonalWordListError &) {
        // The user's own file: only they can fix it.
        emit personal_word_list_failed(message);
    } catch (...) {
        // Logged above; nothing more to tell.
    }
}

void MarkdownTextEdit::_check_now()
{
    if (!_spellcheck_enabled || !_ensure_spellchecker())
        return;

    const auto [view_start, view_end] = _view_range();
    const auto [first, last] = _spellcheck_blocks({view_start, view_end});
    const int start = first.position();
    const int end = last.position() + last.length() - (last.next().isValid() ? 0 : 1);
    // A line longer than the margins (a note without line breaks) is examined
    // whole, but underlined only around the view.
    const int reach_start = std::max(start, view_start - SPELLCHECK_MARGIN);
    const int reach_end = std::min(end, view_end + SPELLCHECK_MARGIN);
    const QList<editing::Misspelling> candidates =
        editing::spellcheck_candidates(plain_text(first, last), start, _fenced_before(first));
    QStringList words;
    words.reserve(candidates.size());
    for (const auto &candidate : candidates)
        words.append(candidate.word);
    const QSet<QString> unrecognised = _spellchecker->unknown(words);

    QList<editing::Misspelling> found;
    if (!unrecognised.isEmpty()) {
        // A long note repeats its words: lower-case each distinct spelling once.
        QHash<QString, bool> verdicts;
        for (const auto &candidate : candidates) {
            auto verdict = verdicts.constFind(candidate.word);
            if (verdict == verdicts.cend())
                verdict = verdicts.insert(candidate.word,
                                          unrecognised.contains(text::lower(candidate.word)));
            // Only words wholly inside the reach: the range reported as
            // checked holds every underline.
            if (*verdict && candidate.start >= reach_start && candidate.end <= reach_end)
                found.append(candidate);
        }
    }
    _misspellings = std::move(found);
    _checked_range = {reach_start, reach_end};
    _set_underlines();
}

std::pair<int, int> MarkdownTextEdit::_view_range() const
{
    const QRect view = viewport()->rect();
    const int top = cursorForPosition(view.topLeft()).position();
    const int bottom = cursorForPosition(view.bottomRight()).position();
    return {std::min(top, bottom), std::max(top, bottom)};
}

std::pair<QTextBlock, QTextBlock>
MarkdownTextEdit::_spellcheck_blocks(std::pair<int, int> view) const
{
    const QTextDocument *doc = document();
    QTextBlock first = doc->findBlock(view.first);
    QTextBlock last = doc->findBlock(view.second);
    if (!first.isValid() || !last.isValid() || last < first) {
        first = doc->firstBlock();
        last = first;
    }
    for (int margin = SPELLCHECK_MARGIN; margin > 0 && first.previous().isValid();) {
        first = first.previous();
        margin -= first.length();
    }
    for (int margin = SPELLCHECK_MARGIN; margin > 0 && last.next().isValid();) {
        last = last.next();
        margin -= last.length();
    }
    return {first, last};
}

bool MarkdownTextEdit::_fenced_before(const QTextBlock &target)
{
    // A change drops the checkpoints after it, since the fence state of a
    // line depends on every line above it.
    if (_fence_document != document()) {
        _fence_checkpoints.clear();
        disconnect(_fence_connection);
        _fence_document = document();
        _fence_connection =
            connect(document(), &QTextDocument::contentsChange, this, [this](int position) {
                while (!_fence_checkpoints.isEmpty() && _fence_checkpoints.last().first > position)
                    _fence_checkpoints.removeLast();
            });
    }
    // Resume from the last checkpoint at or before the block.
    const int target_start = target.position();
    int at = 0;
    bool fenced = false;
    for (auto it = _fence_checkpoints.crbegin(); it != _fence_checkpoints.crend(); ++it) {
        if (it->first <= target_start) {
            std::tie(at, fenced) = *it;
            break;
        }
    }
    QTextBlock block = document()->findBlock(at);
    for (int scanned = 1; block.isValid() && block.position() < target_start;
         block = block.next(), ++scanned) {
        if (editing::toggles_fence(block.text()))
            fenced = !fenced;
        if (scanned % FENCE_CHECKPOINT_BLOCKS == 0 && block.next().isValid()) {
            const int next_start = block.next().position();
            if (_fence_checkpoints.isEmpty() || _fence_checkpoints.last().first < next_start)
                _fence_checkpoints.append({next_start, fenced});
        }
    }
    return fenced;
}

void MarkdownTextEdit::_view_scrolled()
{
    // A check is due only when lines outside the last checked range came into view.
    if (!_spellcheck_enabled || _spellcheck_timer->isActive())
        return;
    const auto [top, bottom] = _view_range();
    if (top < _checked_range.first || bottom > _checked_range.second)
        schedule_spellcheck();
}

bool MarkdownTextEdit::_ensure_spellchecker()
{
    if (_spellchecker)
        return true;
    if (!_spellcheck_language || !_personal_dictionary)
        return false;
    const CheckerSource source = _checker_source();
    if (_failed_source && *_failed_source == source)
        return false;
    try {
        _spellchecker =
            std::make_unique<OfflineSpellChecker>(*_spellcheck_language, *_personal_dictionary);
    } catch (...) {
        _checker_failed(source, std::current_exception());
        return false;
    }
    _failed_source.reset();
    return true;
}

MarkdownTextEdit::CheckerSource MarkdownTextEdit::_checker_source() const
{
    const QString language = _spellcheck_language.value_or(QString());
    const QString personal = _personal_dictionary.value_or(QString());
    QString lists;
    try {
        lists = file_stamp(spell::word_list_path(language));
    } catch (...) {
        qCWarning(lc_editing).noquote()
            << "Word lists not found:" << failure_text(std::current_exception());
        lists = QStringLiteral("?");
    }
    return {language, personal, lists + QLatin1Char('\n') + file_stamp(personal)};
}
