#pragma once

// A body of log lines without blank lines: one Markdown paragraph as long as
// asked, the case that is slow to import and lay out.

#include <QString>

namespace test_support {

inline QString log_lines(qsizetype size)
{
    QString text;
    for (int i = 0; text.size() < size; ++i)
        text += QStringLiteral("2026-12-14 18:%1:%2 [INFO] worker-%3 request handled in %4 ms\n")
                    .arg(i % 60)
                    .arg(i % 60)
                    .arg(i % 7)
                    .arg(i % 300);
    return text;
}

} // namespace test_support
