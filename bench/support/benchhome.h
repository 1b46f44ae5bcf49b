#pragma once

// Settings and data of a benchmark run live in a folder of their own, never
// in the user's, and the application is set up as the program sets it up.

#include "app/application.h"

#include <QApplication>
#include <QTemporaryDir>

// Points the per-user folders at `home` before anything reads them (Qt's
// test mode would share one folder between runs, and a run's settings would
// leak into the next), then runs the program's own set-up.
inline void use_bench_home(QApplication &app, const QTemporaryDir &home)
{
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", home.filePath("config").toUtf8());
    qputenv("XDG_DATA_HOME", home.filePath("data").toUtf8());
    qputenv("XDG_CACHE_HOME", home.filePath("cache").toUtf8());
    configure_application(app);
}
