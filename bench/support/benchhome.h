#pragma once

// Settings and data of a benchmark run live in a folder of their own, never
// in the user's.

#include <QCoreApplication>
#include <QStandardPaths>
#include <QTemporaryDir>

inline void use_bench_home(const QTemporaryDir &home)
{
    qputenv("XDG_CONFIG_HOME", home.filePath("config").toUtf8());
    qputenv("XDG_DATA_HOME", home.filePath("data").toUtf8());
    QCoreApplication::setOrganizationName("Scrivelark");
    QCoreApplication::setApplicationName("Scrivelark");
    QStandardPaths::setTestModeEnabled(true);
}
