#pragma once

// Bracket and quote auto-pairing of the Markdown body editor, as a decision
// over the key and the characters on either side of the caret, so the rules
// can be checked without a widget.

#include <QString>

#include <array>
#include <utility>

namespace editing {

// Opening character to closing character, in the order the rules consult them.
inline constexpr std::array<std::pair<char16_t, char16_t>, 5> PAIRS = {{
    {u'(', u')'},
    {u'[', u']'},
    {u'{', u'}'},
    {u'"', u'"'},
    {u'\'', u'\''},
}};

// The closer of an opening character, or 0 when it opens nothing.
char16_t closer_of(char32_t opener);
bool is_closer(char32_t c);

enum class PairingAction {
    PassOn,     // the text edit handles the key as usual
    DeletePair, // Backspace removes the opener before and the closer after the caret
    StepOver,   // the caret moves past the closer that follows it
    Wrap,       // the selection is replaced by opener + selection + closer
    InsertPair, // opener and closer are inserted, the caret between them
};

// The character just before and just after a caret position, surrogate pairs
// decoded; 0 where the text ends.
struct CaretNeighbours {
    char32_t before = 0;
    char32_t after = 0;
};

// The neighbours in a text of `length` UTF-16 units read one unit at a time
// through `unit_at(index)`: the editor reads its document in place, since
// copying a large note's whole text on every key press would be too slow.
template <typename UnitAt>
CaretNeighbours caret_neighbours(qsizetype length, qsizetype position, UnitAt unit_at)
{
    CaretNeighbours around;
    if (position > 0 && position <= length) {
        const QChar last = unit_at(position - 1);
        around.before = last.unicode();
        if (last.isLowSurrogate() && position >= 2) {
            const QChar high = unit_at(position - 2);
            if (high.isHighSurrogate())
                around.before = QChar::surrogateToUcs4(high, last);
        }
    }
    if (position >= 0 && position < length) {
        const QChar next = unit_at(position);
        around.after = next.unicode();
        if (next.isHighSurrogate() && position + 1 < length) {
            const QChar low = unit_at(position + 1);
            if (low.isLowSurrogate())
                around.after = QChar::surrogateToUcs4(next, low);
        }
    }
    return around;
}

inline CaretNeighbours caret_neighbours(const QString &text, qsizetype position)
{
    return caret_neighbours(text.size(), position, [&text](qsizetype i) { return text.at(i); });
}

// What a key press does, checked in a fixed order: Backspace inside an empty
// pair, stepping over a closer, wrapping a selection, a quote after a letter
// or digit going in alone, pairing an opener.
PairingAction pairing_action(int key, const QString &typed, bool has_selection,
                             CaretNeighbours around);

} // namespace editing
