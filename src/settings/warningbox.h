#pragma once

// The settings dialog's warning box, behind a seam that tests replace so
// that no modal loop runs.

#include <QString>

#include <functional>

class QWidget;

namespace settings {

using WarningHandler =
    std::function<void(QWidget *parent, const QString &title, const QString &text)>;

// A modal warning box with an OK button, texts shown as plain text; or the
// installed handler.
void show_warning(QWidget *parent, const QString &title, const QString &text);

// Installs handler in place of the warning box; an empty one restores the box.
void set_warning_handler(WarningHandler handler);

} // namespace settings
