#pragma once

// Texts and placement of the note-actions menu.

#include <QPoint>
#include <QRect>
#include <QString>

#include <optional>

// Every run of letters with its first letter upper case and the rest lower
// case ("PIN" -> "Pin", "RESTAURAR" -> "Restaurar").
QString title_case(const QString &label);

// A menu entry's text: the label, then a tab and the shortcut when there is one.
QString note_action_menu_text(const QString &label, const QString &shortcut_text);

// Where the menu goes: its right edge at the anchor (the point just past the
// button's bottom-right corner), its top at the anchor's y, but never left of
// the available area of the anchor's screen, when there is one.
QPoint note_actions_menu_position(const QPoint &anchor, int menu_width,
                                  const std::optional<QRect> &available);
