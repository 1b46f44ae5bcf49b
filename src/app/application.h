#pragma once

// The program's start: the application object's identity, translator, style
// and icon, the database file, the store and the main window.

class QApplication;

// Names, version, interface-language translator, the "Fusion" style and the
// window icon from the embedded images. Runs once, right after the
// application object exists.
void configure_application(QApplication &app);

// The whole program: returns the exit status, 1 (with the reason on stderr)
// when start-up fails.
int run_application(int argc, char **argv);
