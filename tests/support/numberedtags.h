#pragma once

// Tag text of `count` tags named t1, t2, …: as many as the test needs, each
// one told apart from the others.

#include <QString>
#include <QStringList>

namespace test_support {

inline QString numbered_tags(int count)
{
    QStringList names;
    for (int i = 1; i <= count; ++i)
        names << QStringLiteral("t%1").arg(i);
    return names.join(QStringLiteral(", "));
}

} // namespace test_support
