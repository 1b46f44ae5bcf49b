#pragma once

// Theme style sheets: one dark sheet and the colour maps that derive the
// other themes from it.

#include <QString>
#include <QStringList>

#include <array>
#include <span>

namespace theme {

// The whole look in the dark palette, colours in lower case.
extern const char STYLESHEET[];

// One colour token of STYLESHEET and the colour that replaces it.
struct ColourReplacement {
    const char *token;
    const char *colour;
};

// A theme name and its colour map ("Dark" has an empty one).
struct ThemeColours {
    const char *name;
    std::span<const ColourReplacement> colours;
};

// "Dark", "Dracula", "Light": the order in which themes are offered.
extern const std::array<ThemeColours, 3> THEME_REPLACEMENTS;

// The complete sheet of a theme: STYLESHEET with the theme's colour tokens
// replaced in one pass, longest token first, replacements never rescanned.
// "Dark" and any name that is not a theme (case counts) give STYLESHEET.
QString stylesheet_for_theme(const QString &name);

// The colour of links, as a token of the theme maps: the sheet has no
// property for it, so widgets that show links take
// theme_colour(theme name, LINK_COLOUR) themselves.
inline constexpr char LINK_COLOUR[] = "#8ab4f8";

// Colours drawn by code rather than by the sheet, as tokens of the theme
// maps: the settings switch's tracks (its focus frame is LINK_COLOUR) and the
// placeholder text of fields (Qt takes it from the palette only). Each keeps
// 3:1 (placeholders 4.5:1) against the backgrounds it is drawn on.
inline constexpr char SWITCH_ON_COLOUR[] = "#3f7ad6";
inline constexpr char SWITCH_OFF_COLOUR[] = "#7a7a7a";
inline constexpr char PLACEHOLDER_COLOUR[] = "#a3a3a3";

// Gives every text field, now and later, the theme's placeholder colour,
// which a style sheet cannot set (it fades the text colour instead). Needs
// the application object.
void apply_palette(const QString &name);

// The theme names in offering order.
QStringList theme_names();

// A theme's colour map; empty for "Dark" and for a name that is not a theme.
std::span<const ColourReplacement> theme_colours(const QString &name);

// The theme's colour for a token of STYLESHEET, or the token itself when the
// theme does not replace it.
QString theme_colour(const QString &name, const QString &token);

} // namespace theme
