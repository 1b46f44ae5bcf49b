#pragma once

// SteppedFill: puts a long text into a text view a slice per turn of the
// event loop, so that the window paints and answers while a text of many
// megabytes comes in. The document ends as setPlainText would leave it: the
// same blocks, no undo history, the caret at the start.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringView>

#include <exception>
#include <functional>

class QPlainTextEdit;
class QTextDocument;
class QTextEdit;
class QTimer;

// Where a slice of `text` that starts at `from` ends: at most `most` units on,
// just after a line break when there is one in reach, never between a
// carriage return and its line feed nor inside a surrogate pair.
qsizetype slice_end(QStringView text, qsizetype from, qsizetype most);

class SteppedFill : public QObject {
    Q_OBJECT

public:
    // UTF-16 units put in per turn: a few tens of milliseconds of Qt's work.
    static constexpr qsizetype SLICE = 128 * 1024;
    // The same for a rich-text view, whose layout of a slice costs several
    // times a plain-text editor's.
    static constexpr qsizetype RICH_SLICE = 32 * 1024;

    explicit SteppedFill(QObject *parent = nullptr);

    // Starts filling `editor`, which must be empty, with `text`; a fill under
    // way is dropped first. The first slice goes in at the next turn.
    void start(QPlainTextEdit *editor, const QString &text);
    void start(QTextEdit *view, const QString &text);
    // Stops a fill under way; what is in the editor stays.
    void cancel();
    bool running() const;

signals:
    // A slice went in: blocks from `first` up to, not including, `end` took
    // its text (the first of them may have held text before).
    void slice_added(int first, int end);
    // The whole text is in the editor.
    void finished();
    // A slice could not be put in (out of memory): the fill stopped with the
    // text partly in.
    void failed(const std::exception_ptr &failure);

private:
    void _start(QWidget *view, QTextDocument *document, std::function<void()> caret_to_start,
                const QString &text, qsizetype slice);
    void _step();
    // Ends a fill: the editor takes undo steps again.
    void _end();

    QPointer<QWidget> _view;
    QPointer<QTextDocument> _document;
    // Puts the view's caret at the start of its document.
    std::function<void()> _caret_to_start;
    QString _text;
    qsizetype _done = 0;
    qsizetype _slice = SLICE;
    QTimer *_timer = nullptr;
};
