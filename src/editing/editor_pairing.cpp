#include "editing/editor_pairing.h"

#include <Qt>

namespace editing {

char16_t closer_of(char32_t opener)
{
    for (const auto &[open, close] : PAIRS)
        if (opener == open)
            return close;
    return 0;
}

bool is_closer(char32_t c)
{
    for (const auto &pair : PAIRS)
        if (c == pair.second)
            return true;
    return false;
}

PairingAction pairing_action(int key, const QString &typed, bool has_selection,
                             CaretNeighbours around)
{
    // Modifiers do not matter: Ctrl+Backspace inside an empty pair removes the pair too.
    if (key == Qt::Key_Backspace && !has_selection && around.before != 0 && around.after != 0) {
        const char16_t closing = closer_of(around.before);
        if (closing != 0 && around.after == closing)
            return PairingAction::DeletePair;
    }
    // Text from an input method can be longer than one character: never a pair.
    if (typed.size() != 1)
        return PairingAction::PassOn;
    const char16_t c = typed.at(0).unicode();
    if (is_closer(c) && around.after == c)
        return PairingAction::StepOver;
    if (closer_of(c) == 0)
        return PairingAction::PassOn;
    if (has_selection)
        return PairingAction::Wrap;
    // A quote after a letter or digit is an apostrophe or a closing quote.
    const bool quote = c == u'"' || c == u'\'';
    if (quote && around.before != 0 && QChar::isLetterOrNumber(around.before))
        return PairingAction::PassOn;
    return PairingAction::InsertPair;
}

} // namespace editing
