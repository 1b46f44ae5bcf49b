#pragma once

// The program's start: the application object's identity, translator, style
// and icon, the database file, the store and the main window.

class QApplication;

// Names, version, interface-language translator, the "Fusion" style and the
// window icon from the embedded images. Runs once, right after the
// application object exists.
void configure_application(QApplication &app);

// How the process keeps and gives back freed memory; part of
// configure_application, and called before the application object exists,
// since a thread started before it keeps a heap of its own.
void configure_memory();

// Everything after the application object exists, through the event loop:
// returns the exit status. A start-up failure returns 1 with the reason on
// stderr and, when `show_boxes`, in a message box; so does a database that
// another Scrivelark is using. With `show_boxes`, a configured database that
// is missing is named in a box beside the one opened instead.
int start_application(QApplication &app, bool show_boxes);

// The whole program: returns the exit status. Boxes are shown when there is a
// display to show them on.
int run_application(int argc, char **argv);
