#pragma once

// The text of an editor's document as the note stores it, kept beside the
// document in slices of bounded length and brought up to date by each change
// as it happens. Taking the whole text of a note of many megabytes from the
// document costs the GUI thread a copy of all of it; taking these slices
// costs a count of them, and joining them can wait for another thread.

#include "common/textslices.h"

#include <QObject>
#include <QString>

#include <vector>

class QTextDocument;

// Keeps the text of its document, a child of it: what MarkdownTextEdit's
// note_text() reads, block breaks as line feeds, in slices of at most
// SLICE UTF-16 units. Each change of the document reads only the text it
// put in.
class DocumentText : public QObject {
public:
    static constexpr qsizetype SLICE = 32 * 1024;

    explicit DocumentText(QTextDocument *document);

    // The text now. A change the document did not report, seen by its
    // length, has the text read again first.
    TextSlices text();
    // How many times the whole document was read, not only what a change
    // put in: when this was made, and whenever a change did not add up.
    int whole_reads() const { return _whole_reads; }
    // UTF-16 units read from the document so far.
    qsizetype units_read() const { return _units_read; }

private:
    void _changed(int position, int removed, int added);
    // The document's text from `from` to `to`, as note_text() gives it.
    QString _read(qsizetype from, qsizetype to);
    void _read_all();
    // Replaces [from, to) of the kept text with `text`.
    void _splice(qsizetype from, qsizetype to, const QString &text);
    // The slice holding position `at`, the last one for the end.
    qsizetype _slice_at(qsizetype at) const;

    QTextDocument *_document;
    TextSlices _text;
    // Where each slice starts in the text.
    std::vector<qsizetype> _starts;
    int _whole_reads = 0;
    qsizetype _units_read = 0;
};

namespace editing {

// A document's raw text (QTextDocument::toRawText, or a cursor's selected
// text) as the note stores it: block breaks as line feeds.
QString note_text_of(QString raw);

} // namespace editing

// The DocumentText of `document`, made on the first call: that call reads
// the whole document once.
DocumentText *document_text(QTextDocument *document);
