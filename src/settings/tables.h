#pragma once

// Tables the settings dialog shares with the main window. They are walked in
// the order written here: the keymap page lists its rows and the window
// creates its actions in this order, so they are arrays, never sorted maps.

#include <QString>

#include <array>
#include <optional>
#include <string_view>
#include <utility>

namespace settings {

template <typename Value, std::size_t Size>
using Table = std::array<std::pair<QLatin1StringView, Value>, Size>;

// Action id to its default key sequence, in Qt's portable text form.
inline constexpr Table<QLatin1StringView, 8> DEFAULT_SHORTCUTS{{
    {QLatin1StringView("new"), QLatin1StringView("Ctrl+N")},
    {QLatin1StringView("find"), QLatin1StringView("Ctrl+F")},
    {QLatin1StringView("save"), QLatin1StringView("Ctrl+S")},
    {QLatin1StringView("preview"), QLatin1StringView("Ctrl+Shift+M")},
    {QLatin1StringView("delete"), QLatin1StringView("Ctrl+Backspace")},
    {QLatin1StringView("pin"), QLatin1StringView("Ctrl+Shift+P")},
    {QLatin1StringView("archive"), QLatin1StringView("Ctrl+Shift+A")},
    {QLatin1StringView("history"), QLatin1StringView("Ctrl+Shift+H")},
}};

// Action id to the UI-string key of the action's label.
inline constexpr Table<QLatin1StringView, 8> SHORTCUT_LABELS{{
    {QLatin1StringView("new"), QLatin1StringView("action.new")},
    {QLatin1StringView("find"), QLatin1StringView("action.find")},
    {QLatin1StringView("save"), QLatin1StringView("action.save")},
    {QLatin1StringView("preview"), QLatin1StringView("action.preview")},
    {QLatin1StringView("delete"), QLatin1StringView("action.delete")},
    {QLatin1StringView("pin"), QLatin1StringView("action.pin")},
    {QLatin1StringView("archive"), QLatin1StringView("action.archive")},
    {QLatin1StringView("history"), QLatin1StringView("action.history")},
}};

// Editor width mode to the editor column's maximum width in pixels. The keys
// are the only valid modes; "full" is Qt's largest widget size, so no limit.
inline constexpr Table<int, 3> EDITOR_WIDTHS{{
    {QLatin1StringView("cozy"), 850},
    {QLatin1StringView("comfy"), 1200},
    {QLatin1StringView("full"), 16777215},
}};

// Pixel sizes shared by the settings controls.
inline constexpr Table<int, 2> UI_CONSTANTS{{
    {QLatin1StringView("control_height"), 32},
    {QLatin1StringView("combo_popup_max_height"), 220},
}};

// The value stored under key, or nothing when the table has no such key.
template <typename Value, std::size_t Size>
std::optional<Value> table_value(const Table<Value, Size> &table, QStringView key)
{
    for (const auto &[entry_key, value] : table) {
        if (entry_key == key)
            return value;
    }
    return std::nullopt;
}

// One of the UI_CONSTANTS by name, looked up while compiling: a name the
// table lacks does not compile.
consteval int ui_constant(std::u16string_view key)
{
    for (const auto &[entry_key, value] : UI_CONSTANTS) {
        if (std::size_t(entry_key.size()) != key.size())
            continue;
        bool same = true;
        for (std::size_t i = 0; i < key.size(); ++i)
            same = same && char16_t(entry_key.data()[i]) == key[i];
        if (same)
            return value;
    }
    throw "no such UI constant";
}

} // namespace settings
