#include "presentation/steppedfill.h"

#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>

qsizetype slice_end(QStringView text, qsizetype from, qsizetype most)
{
    const qsizetype limit = from + most;
    if (limit >= text.size())
        return text.size();
    // Looked for in the slice alone: a long line must not be scanned again per slice.
    const qsizetype line_end = text.sliced(from, most).lastIndexOf(u'\n');
    if (line_end >= 0)
        return from + line_end + 1;
    // One long line: cut inside it, where the document sees no break.
    qsizetype end = limit;
    if (text[end - 1].isHighSurrogate() && text[end].isLowSurrogate())
        ++end;
    // A carriage return and its line feed make one break; apart, two.
    else if (text[end - 1] == u'\r' && text[end] == u'\n')
        ++end;
    return end;
}

SteppedFill::SteppedFill(QObject *parent) : QObject(parent)
{
    _timer = new QTimer(this);
    _timer->setInterval(0);
    connect(_timer, &QTimer::timeout, this, [this] {
        try {
            _step();
        } catch (...) {
            _end();
            emit failed(std::current_exception());
        }
    });
}

void SteppedFill::start(QPlainTextEdit *editor, const QString &text)
{
    _start(
        editor, editor->document(),
        [editor] { editor->setTextCursor(QTextCursor(editor->document())); }, text, SLICE);
}

void SteppedFill::start(QTextEdit *view, const QString &text)
{
    _start(
        view, view->document(), [view] { view->setTextCursor(QTextCursor(view->document())); },
        text, RICH_SLICE);
}

void SteppedFill::_start(QWidget *view, QTextDocument *document,
                         std::function<void()> caret_to_start, const QString &text, qsizetype slice)
{
    cancel();
    _view = view;
    _document = document;
    _caret_to_start = std::move(caret_to_start);
    _text = text;
    _done = 0;
    _slice = slice;
    // setPlainText leaves no undo history either; slices would each leave a step.
    _document->setUndoRedoEnabled(false);
    _timer->start();
}

void SteppedFill::cancel()
{
    if (_view)
        _end();
}

bool SteppedFill::running() const
{
    return _view != nullptr;
}

void SteppedFill::_step()
{
    if (!_view || !_document) {
        _end();
        return;
    }
    QTextDocument *document = _document;
    const qsizetype end = slice_end(_text, _done, _slice);
    QTextCursor at_end(document);
    at_end.movePosition(QTextCursor::End);
    const int first = at_end.blockNumber();
    {
        // The slice and what slice_added changes in it are laid out once, as one edit.
        at_end.beginEditBlock();
        const auto ended = qScopeGuard([&at_end] { at_end.endEditBlock(); });
        at_end.insertText(_text.sliced(_done, end - _done));
        emit slice_added(first, document->blockCount());
    }
    // The caret sat where the first slice went in and moved to its end.
    if (_done == 0)
        _caret_to_start();
    _done = end;
    if (_done < _text.size())
        return;
    document->setModified(false);
    _end();
    emit finished();
}

void SteppedFill::_end()
{
    _timer->stop();
    if (_document)
        _document->setUndoRedoEnabled(true);
    _view = nullptr;
    _document = nullptr;
    _caret_to_start = nullptr;
    _text = QString();
    _done = 0;
}
