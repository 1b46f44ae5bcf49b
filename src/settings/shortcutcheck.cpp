/*
 * Finds key-sequence texts that more than one action uses, and turns shortcuts stored as Qt's
 * portable text into the platform's native text. Duplicates come back sorted by code point.
 */
#include "settings/shortcutcheck.h"

#include "common/text.h"

#include <algorithm>

namespace settings {

QStringList duplicate_shortcuts(const QStringList &texts)
{
    QStringList seen;
    QStringList duplicates;
    // For example, ["Ctrl+N", "", "Ctrl+N", "", "Ctrl+N"] yields ["Ctrl+N"] once, and the empty
    // texts are skipped.
    for (const QString &text : texts) {
        if (text.isEmpty())
            continue;
        if (!seen.contains(text))
            seen.append(text);
        else if (!duplicates.contains(text))
            duplicates.append(text);
    }
    std::sort(duplicates.begin(), duplicates.end(), [](const QString &a, const QString &b) {
        return text::compare_code_points(a, b) < 0;
    });
    return duplicates;
}

QString shortcut_text(const QKeySequence &sequence)
{
    return sequence.toString(QKeySequence::NativeText);
}

QString shortcut_text(const QString &portable)
{
    return shortcut_text(QKeySequence::fromString(portable, QKeySequence::PortableText));
}

} // namespace settings
