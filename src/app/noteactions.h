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

// A note's title as the delete prompt names it: white space runs made one
// space, an empty title shown as `untitled`, a long one cut to its first
// PROMPT_TITLE_CODE_POINTS code points and an ellipsis, and the whole set
// apart as a directional isolate so that a right-to-left title cannot
// reorder the sentence around it.
inline constexpr qsizetype PROMPT_TITLE_CODE_POINTS = 60;
QString prompt_title(const QString &title, const QString &untitled);

// Where the menu goes: its right edge at the anchor (the point just past the
// button's bottom-right corner), its top at the anchor's y, but never left of
// the available area of the anchor's screen, when there is one.
QPoint note_actions_menu_position(const QPoint &anchor, int menu_width,
                                  const std::optional<QRect> &available);
