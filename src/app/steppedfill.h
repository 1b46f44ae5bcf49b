#pragma once

// SteppedFill: puts a long text into a plain-text editor a slice per turn of
// the event loop, so that the window paints and answers while a note of many
// megabytes opens. The document ends as setPlainText would leave it: the same
// blocks, no undo history, the caret at the start.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringView>

#include <exception>

class QPlainTextEdit;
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

    explicit SteppedFill(QObject *parent = nullptr);

    // Starts filling `editor`, which must be empty, with `text`; a fill under
    // way is dropped first. The first slice goes in at the next turn.
    void start(QPlainTextEdit *editor, const QString &text);
    // Stops a fill under way; what is in the editor stays.
    void cancel();
    bool running() const;

signals:
    // The whole text is in the editor.
    void finished();
    // A slice could not be put in (out of memory): the fill stopped with the
    // text partly in.
    void failed(const std::exception_ptr &failure);

private:
    void _step();
    // Ends a fill: the editor takes undo steps again.
    void _end();

    QPointer<QPlainTextEdit> _editor;
    QString _text;
    qsizetype _done = 0;
    QTimer *_timer = nullptr;
};
