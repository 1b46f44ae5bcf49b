/*
 * Picks the editor font choices in two tiers: installed families from the preferred list, else
 * fixed-pitch families found by a caller-given test, so the choice can be tried with any list and
 * test. available_monospace_fonts feeds it Qt's installed families and Qt's pitch test.
 */
#include "settings/fonts.h"

#include <QFontDatabase>
#include <QSet>

namespace settings {

QStringList choose_monospace_fonts(const QStringList &installed_families,
                                   const std::function<bool(const QString &)> &is_fixed_pitch)
{
    const QSet<QString> installed(installed_families.cbegin(), installed_families.cend());
    QStringList chosen;
    for (const QLatin1StringView family : PREFERRED_MONOSPACE_FONTS) {
        if (installed.contains(QString(family)))
            chosen.append(QString(family));
    }
    if (!chosen.isEmpty())
        return chosen;

    for (const QString &family : installed_families) {
        // The limit is checked before the test, so with, say, 40 fixed-pitch families installed,
        // only the first six in the given order are kept and the rest are never tested.
        if (chosen.size() == FIXED_PITCH_FONT_LIMIT)
            break;
        if (is_fixed_pitch(family))
            chosen.append(family);
    }
    if (chosen.isEmpty())
        chosen.append(QStringLiteral("monospace"));
    return chosen;
}

QStringList available_monospace_fonts()
{
    return choose_monospace_fonts(QFontDatabase::families(), [](const QString &family) {
        return QFontDatabase::isFixedPitch(family);
    });
}

} // namespace settings
