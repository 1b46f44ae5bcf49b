#include "presentation/theme.h"

#include <QRegularExpression>

#include <algorithm>
#include <vector>

namespace theme {

namespace {

// Every text colour keeps at least 4.5:1 against the backgrounds it is drawn
// on, in each theme: selected and hovered text ("#ffffff"), hints ("#888"),
// the status line ("#8a8a8a"), disabled text ("#9a9a9a") and links
// ("#8ab4f8", which the sheet cannot set; widgets that show links read it).
// Field borders and switch tracks ("#7a7a7a", "#3f7ad6") keep 3:1 against the
// page, placeholders ("#a3a3a3") 4.5:1 against every field background.
const ColourReplacement DRACULA[] = {
    {"#202020", "#282a36"}, {"#181818", "#191a21"}, {"#1b1b1b", "#21222c"}, {"#eeeeea", "#f8f8f2"},
    {"#f1f1ed", "#f8f8f2"}, {"#efefeb", "#f8f8f2"}, {"#373737", "#44475a"}, {"#3a3a3a", "#44475a"},
    {"#555", "#6272a4"},    {"#5b5b5b", "#6272a4"}, {"#777", "#8be9fd"},    {"#888", "#9a9bae"},
    {"#aaa", "#bd93f9"},    {"#ddd", "#f8f8f2"},    {"#242424", "#303241"}, {"#444", "#6272a4"},
    {"#343434", "#44475a"}, {"#2c2c2c", "#383a4a"}, {"#ffffff", "#ffffff"}, {"#8a8a8a", "#8be9fd"},
    {"#9a9a9a", "#a9abbf"}, {"#8ab4f8", "#8be9fd"}, {"#7a7a7a", "#7c80a2"}, {"#3f7ad6", "#8a5fd6"},
    {"#a3a3a3", "#babcd0"},
};

const ColourReplacement LIGHT[] = {
    {"#202020", "#f5f5f2"}, {"#181818", "#e9e9e5"}, {"#1b1b1b", "#eeeeea"}, {"#eeeeea", "#222222"},
    {"#f1f1ed", "#202020"}, {"#efefeb", "#202020"}, {"#373737", "#d8d8d2"}, {"#3a3a3a", "#deded8"},
    {"#555", "#aaa9a2"},    {"#5b5b5b", "#aaa9a2"}, {"#777", "#666660"},    {"#888", "#63635d"},
    {"#aaa", "#555550"},    {"#ddd", "#333330"},    {"#242424", "#ffffff"}, {"#444", "#c0c0ba"},
    {"#343434", "#deded8"}, {"#2c2c2c", "#e5e5df"}, {"#ffffff", "#111111"}, {"#8a8a8a", "#666660"},
    {"#9a9a9a", "#62625c"}, {"#8ab4f8", "#1f5fbf"}, {"#7a7a7a", "#7a7a74"}, {"#3f7ad6", "#2f6fd0"},
    {"#a3a3a3", "#595954"},
};

} // namespace

const std::array<ThemeColours, 3> THEME_REPLACEMENTS{{
    {"Dark", {}},
    {"Dracula", DRACULA},
    {"Light", LIGHT},
}};

QStringList theme_names()
{
    QStringList names;
    for (const ThemeColours &theme : THEME_REPLACEMENTS)
        names.append(QString::fromUtf8(theme.name));
    return names;
}

std::span<const ColourReplacement> theme_colours(const QString &name)
{
    for (const ThemeColours &theme : THEME_REPLACEMENTS) {
        if (name == QLatin1String(theme.name))
            return theme.colours;
    }
    return {};
}

QString theme_colour(const QString &name, const QString &token)
{
    for (const ColourReplacement &entry : theme_colours(name)) {
        if (token == QLatin1String(entry.token))
            return QString::fromUtf8(entry.colour);
    }
    return token;
}

QString stylesheet_for_theme(const QString &name)
{
    const QString sheet = QString::fromUtf8(STYLESHEET);
    const std::span<const ColourReplacement> colours = theme_colours(name);
    if (colours.empty())
        return sheet;

    // Longest token first, so that "#555" never takes the start of "#555550";
    // the stable sort keeps map order among tokens of equal length.
    std::vector<ColourReplacement> by_length(colours.begin(), colours.end());
    std::stable_sort(by_length.begin(), by_length.end(),
                     [](const ColourReplacement &a, const ColourReplacement &b) {
                         return qstrlen(a.token) > qstrlen(b.token);
                     });
    QStringList alternatives;
    for (const ColourReplacement &entry : by_length)
        alternatives.append(QRegularExpression::escape(QString::fromUtf8(entry.token)));
    const QRegularExpression pattern(alternatives.join(u'|'));

    // One scan: replacement colours go straight into the result and are never
    // matched again, even where they are (or begin with) tokens themselves.
    QString result;
    result.reserve(sheet.size());
    qsizetype pos = 0;
    for (const QRegularExpressionMatch &match : pattern.globalMatch(sheet)) {
        result += QStringView(sheet).mid(pos, match.capturedStart() - pos);
        result += theme_colour(name, match.captured());
        pos = match.capturedEnd();
    }
    result += QStringView(sheet).mid(pos);
    return result;
}

} // namespace theme
