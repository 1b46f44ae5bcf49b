#pragma once

// A long text held as a list of shared slices, and stored UTF-8 text read
// where it lies. A note of many megabytes is 2 bytes a character in UTF-16:
// each whole copy of it is felt, so a text is compared, passed on and kept
// without making it whole again.

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringView>

#include <functional>

// Copies share the slices, on any thread; a holder changing its own slices
// afterwards leaves a copy as it was.
class TextSlices {
public:
    TextSlices() = default;
    // A text that is whole already: one slice.
    TextSlices(const QString &text); // NOLINT(google-explicit-constructor)
    // The text these slices make, in this order.
    explicit TextSlices(QList<QString> slices);

    qsizetype size() const { return _size; }
    bool isEmpty() const { return _size == 0; }
    // The slices joined into one text.
    QString joined() const;
    const QList<QString> &slices() const { return _slices; }
    // Equal as texts, however each is sliced.
    bool operator==(const TextSlices &other) const;
    bool operator==(QStringView text) const;
    // Whether text::from_utf8(bytes) is this text.
    bool equals_utf8(QByteArrayView bytes) const;

private:
    friend class DocumentText;
    QList<QString> _slices;
    qsizetype _size = 0;
};

namespace text {

// text::from_utf8(bytes) handed to `take` a bounded piece at a time, the
// whole text never made. `take` returns false to stop early.
void decode_utf8_in_pieces(QByteArrayView bytes, const std::function<bool(QStringView)> &take);
// Whether from_utf8(a) equals from_utf8(b), neither made whole.
bool same_utf8_text(QByteArrayView a, QByteArrayView b);

} // namespace text
