#pragma once

// A generated library kept at `cached` between runs: made under a ".partial"
// name and renamed when whole, so a run killed midway leaves nothing that a
// later run would take for a finished library.

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <cstdio>
#include <functional>

namespace bench {

inline QString cached_library(const QString &cached, const char *what,
                              const std::function<void(const QString &partial)> &generate)
{
    if (!QFileInfo::exists(cached)) {
        QElapsedTimer generation;
        generation.start();
        const QString partial = cached + QStringLiteral(".partial");
        QFile::remove(partial);
        generate(partial);
        QFile::remove(cached);
        if (!QFile::rename(partial, cached))
            qFatal("cannot store the library at %s", qPrintable(cached));
        std::printf("# %s made in %.1f s into %s (%.0f MB)\n", what,
                    double(generation.elapsed()) / 1000.0, qPrintable(cached),
                    double(QFileInfo(cached).size()) / 1048576.0);
        std::fflush(stdout);
    }
    return cached;
}

} // namespace bench
