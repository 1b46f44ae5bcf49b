#pragma once

// Small rules the window follows when it applies the settings dialog's values.

#include <QString>

#include <optional>

// The personal word list handed to the body editor: "dictionaries/personal-"
// + the language code, or "disabled" while spell checking is off, + ".txt" in
// the application-data folder. Nothing is created.
QString personal_word_list_path(const std::optional<QString> &language);
