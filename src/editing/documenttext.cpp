#include "editing/documenttext.h"

#include "editing/log.h"

#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

QString editing::note_text_of(QString raw)
{
    // Every block break reads as U+2029, whatever made it: a line feed, a
    // carriage return (alone or before a line feed) or a U+2029 in the loaded
    // text. Those are the characters the document cannot keep apart.
    raw.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return raw;
}

DocumentText::DocumentText(QTextDocument *document) : QObject(document), _document(document)
{
    setObjectName(QStringLiteral("document_text"));
    _read_all();
    connect(document, &QTextDocument::contentsChange, this,
            [this](int position, int removed, int added) { _changed(position, removed, added); });
}

TextSlices DocumentText::text()
{
    if (_text._size != _document->characterCount() - 1) {
        qCDebug(lc_editing) << "The body changed unreported; its text is read again.";
        _read_all();
    }
    return _text;
}

void DocumentText::_changed(int position, int removed, int added)
{
    // The document's text leaves out its final block break, which Qt counts
    // in a change that replaces everything: ends are clamped to the texts.
    const qsizetype length = _document->characterCount() - 1;
    const qsizetype from = std::clamp<qsizetype>(position, 0, _text._size);
    const qsizetype old_end =
        std::clamp<qsizetype>(qsizetype(position) + removed, from, _text._size);
    const qsizetype new_end = std::clamp<qsizetype>(qsizetype(position) + added, from, length);
    // Clearing the document first reports a character put in, once it is
    // empty already: an empty text needs no reading.
    if (length == 0) {
        _text = TextSlices();
        _starts.clear();
        return;
    }
    if (position < 0 || _text._size - (old_end - from) + (new_end - from) != length) {
        qCDebug(lc_editing) << "A change of the body did not add up; its text is read again:"
                            << position << removed << added;
        _read_all();
        return;
    }
    _splice(from, old_end, _read(from, new_end));
}

QString DocumentText::_read(qsizetype from, qsizetype to)
{
    if (to <= from)
        return QString();
    _units_read += to - from;
    QTextCursor span(_document);
    span.setPosition(int(from));
    span.setPosition(int(to), QTextCursor::KeepAnchor);
    return editing::note_text_of(span.selectedText());
}

void DocumentText::_read_all()
{
    ++_whole_reads;
    _text = TextSlices();
    _starts.clear();
    _splice(0, 0, _read(0, _document->characterCount() - 1));
}

qsizetype DocumentText::_slice_at(qsizetype at) const
{
    const auto after = std::upper_bound(_starts.begin(), _starts.end(), at);
    return std::max<qsizetype>(0, (after - _starts.begin()) - 1);
}

void DocumentText::_splice(qsizetype from, qsizetype to, const QString &text)
{
    QList<QString> &slices = _text._slices;
    qsizetype first = 0;
    qsizetype last = -1;
    QList<QStringView> runs;
    if (!slices.isEmpty()) {
        first = _slice_at(from);
        last = to > from ? _slice_at(to - 1) : first;
        runs = {QStringView(slices.at(first)).left(from - _starts[size_t(first)]), text,
                QStringView(slices.at(last)).mid(to - _starts[size_t(last)])};
    } else {
        runs = {text};
    }
    qsizetype total = 0;
    for (const QStringView run : runs)
        total += run.size();
    // A short run joins a neighbour, so that deleting leaves no crumbs.
    if (total < SLICE / 4 && !slices.isEmpty()) {
        if (last + 1 < slices.size()) {
            ++last;
            runs.append(slices.at(last));
            total += slices.at(last).size();
        } else if (first > 0) {
            --first;
            runs.prepend(slices.at(first));
            total += slices.at(first).size();
        }
    }
    // Cut into equal slices: a slice that grows past the limit splits in
    // two halves, not into a full one and a crumb.
    QList<QString> pieces;
    const qsizetype count = (total + SLICE - 1) / SLICE;
    pieces.reserve(count);
    qsizetype run = 0;
    qsizetype offset = 0;
    for (qsizetype k = 0; k < count; ++k) {
        qsizetype wanted = total / count + (k < total % count ? 1 : 0);
        QString piece;
        piece.reserve(wanted);
        while (wanted > 0) {
            const QStringView part = runs[run].mid(offset, wanted);
            piece += part;
            wanted -= part.size();
            offset += part.size();
            if (offset == runs[run].size()) {
                ++run;
                offset = 0;
            }
        }
        pieces.append(std::move(piece));
    }
    runs.clear();

    const qsizetype replaced = last - first + 1;
    if (pieces.size() == replaced) {
        // The common case, a key typed: the slice is replaced in place.
        for (qsizetype k = 0; k < replaced; ++k)
            slices[first + k] = std::move(pieces[k]);
    } else {
        QList<QString> rebuilt;
        rebuilt.reserve(slices.size() - replaced + pieces.size());
        for (qsizetype k = 0; k < first; ++k)
            rebuilt.append(slices.at(k));
        for (QString &piece : pieces)
            rebuilt.append(std::move(piece));
        for (qsizetype k = last + 1; k < slices.size(); ++k)
            rebuilt.append(slices.at(k));
        slices = std::move(rebuilt);
    }
    _text._size += text.size() - (to - from);
    _starts.resize(size_t(slices.size()));
    for (qsizetype k = first; k < slices.size(); ++k)
        _starts[size_t(k)] = k == 0 ? 0 : _starts[size_t(k - 1)] + slices.at(k - 1).size();
}

DocumentText *document_text(QTextDocument *document)
{
    // Found by name: the class has no meta-object of its own to be found by.
    QObject *child =
        document->findChild<QObject *>(QStringLiteral("document_text"), Qt::FindDirectChildrenOnly);
    return child ? static_cast<DocumentText *>(child) : new DocumentText(document);
}
