#pragma once

// The monospaced font families offered for the Markdown editor.

#include <QString>
#include <QStringList>

#include <array>
#include <functional>

namespace settings {

// Families preferred for the editor, best first; matched exactly, case included.
inline constexpr std::array<QLatin1StringView, 6> PREFERRED_MONOSPACE_FONTS{
    QLatin1StringView("Cascadia Mono"),   QLatin1StringView("JetBrains Mono"),
    QLatin1StringView("Consolas"),        QLatin1StringView("DejaVu Sans Mono"),
    QLatin1StringView("Liberation Mono"), QLatin1StringView("Courier New"),
};

// How many fixed-pitch families are offered when no preferred one is installed.
inline constexpr int FIXED_PITCH_FONT_LIMIT = 6;

// The editor font choices from the installed families: the preferred ones
// that are installed, in preferred order; else the first fixed-pitch families
// in the given order; else "monospace". Never empty.
QStringList choose_monospace_fonts(const QStringList &installed_families,
                                   const std::function<bool(const QString &)> &is_fixed_pitch);

// The editor font choices of this machine, asked afresh from Qt's font
// database at every call. Needs the application object.
QStringList available_monospace_fonts();

} // namespace settings
