#include "common/textslices.h"

#include <QStringDecoder>

#include <algorithm>
#include <utility>

namespace {

// Walks the slices of a text alongside another text given in pieces.
class SliceCursor {
public:
    explicit SliceCursor(const QList<QString> &slices) : _slices(slices) {}

    // Whether the next piece.size() units are `piece`.
    bool match(QStringView piece)
    {
        while (!piece.isEmpty()) {
            while (_slice < _slices.size() && _at == _slices.at(_slice).size()) {
                ++_slice;
                _at = 0;
            }
            if (_slice == _slices.size())
                return false;
            const QStringView here = QStringView(_slices.at(_slice)).sliced(_at);
            const qsizetype n = std::min(here.size(), piece.size());
            if (here.first(n) != piece.first(n))
                return false;
            _at += n;
            piece = piece.sliced(n);
        }
        return true;
    }

private:
    const QList<QString> &_slices;
    qsizetype _slice = 0;
    qsizetype _at = 0;
};

// UTF-8 bytes read as text::from_utf8 reads them, a bounded piece at a time.
// Qt's decoder does not read a sequence cut at a piece's end as one call
// would where the sequence is broken (it drops what follows), so pieces
// end only after a sequence whole by its length.
class Utf8Pieces {
public:
    explicit Utf8Pieces(QByteArrayView bytes)
        : _decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom),
          _bytes(bytes),
          _buffer(_decoder.requiredSpace(std::min(PIECE, bytes.size())), Qt::Uninitialized)
    {
    }

    // What is decoded and not yet consumed; empty only at the end.
    QStringView next()
    {
        while (_left.isEmpty() && _from < _bytes.size()) {
            const qsizetype end = _cut(std::min(_from + PIECE, _bytes.size()));
            const QChar *decoded =
                _decoder.appendToBuffer(_buffer.data(), _bytes.sliced(_from, end - _from));
            _from = end;
            _left = QStringView(_buffer.constData(), decoded);
        }
        return _left;
    }
    void consume(qsizetype units) { _left = _left.sliced(units); }

private:
    static bool continuation(char byte) { return (uchar(byte) & 0xc0) == 0x80; }
    // The length a lead byte announces; 1 for any other.
    static qsizetype announced(char byte)
    {
        const uchar b = uchar(byte);
        return b >= 0xf0 ? 4 : b >= 0xe0 ? 3 : b >= 0xc0 ? 2 : 1;
    }
    // `at`, or the nearest place before it where no sequence is left short.
    qsizetype _cut(qsizetype at) const
    {
        if (at == _bytes.size())
            return at;
        for (qsizetype end = at; end > _from; --end) {
            qsizetype lead = end - 1;
            while (lead > _from && end - lead < 4 && continuation(_bytes[lead]))
                --lead;
            if (continuation(_bytes[lead]) || end - lead >= announced(_bytes[lead]))
                return end;
        }
        return at;
    }

    static constexpr qsizetype PIECE = 64 * 1024;
    QStringDecoder _decoder;
    QByteArrayView _bytes;
    qsizetype _from = 0;
    QString _buffer;
    QStringView _left;
};

} // namespace

TextSlices::TextSlices(const QString &text) : _size(text.size())
{
    if (!text.isEmpty())
        _slices.append(text);
}

TextSlices::TextSlices(QList<QString> slices) : _slices(std::move(slices))
{
    for (const QString &slice : _slices)
        _size += slice.size();
}

QString TextSlices::joined() const
{
    if (_slices.size() == 1)
        return _slices.first();
    QString text;
    text.reserve(_size);
    for (const QString &slice : _slices)
        text += slice;
    return text;
}

bool TextSlices::operator==(const TextSlices &other) const
{
    if (_size != other._size)
        return false;
    SliceCursor cursor(_slices);
    for (const QString &slice : other._slices)
        if (!cursor.match(slice))
            return false;
    return true;
}

bool TextSlices::operator==(QStringView text) const
{
    return _size == text.size() && SliceCursor(_slices).match(text);
}

bool TextSlices::equals_utf8(QByteArrayView bytes) const
{
    // UTF-8 never takes fewer bytes than UTF-16 takes units.
    if (_size > bytes.size())
        return false;
    SliceCursor cursor(_slices);
    qsizetype decoded = 0;
    bool same = true;
    text::decode_utf8_in_pieces(bytes, [&](QStringView piece) {
        decoded += piece.size();
        same = decoded <= _size && cursor.match(piece);
        return same;
    });
    return same && decoded == _size;
}

void text::decode_utf8_in_pieces(QByteArrayView bytes, const std::function<bool(QStringView)> &take)
{
    Utf8Pieces pieces(bytes);
    for (QStringView piece = pieces.next(); !piece.isEmpty(); piece = pieces.next()) {
        if (!take(piece))
            return;
        pieces.consume(piece.size());
    }
}

bool text::same_utf8_text(QByteArrayView a, QByteArrayView b)
{
    if (a == b)
        return true;
    // Different bytes read as one text only where they are not valid UTF-8.
    Utf8Pieces first(a), second(b);
    while (true) {
        const QStringView x = first.next();
        const QStringView y = second.next();
        if (x.isEmpty() || y.isEmpty())
            return x.isEmpty() && y.isEmpty();
        const qsizetype n = std::min(x.size(), y.size());
        if (x.first(n) != y.first(n))
            return false;
        first.consume(n);
        second.consume(n);
    }
}
