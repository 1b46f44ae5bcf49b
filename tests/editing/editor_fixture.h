#pragma once

// Small word lists for the editor's tests, written where the spell checker
// is told to look for them.

#include <QAction>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QString>

#include "support/gzip.h"

namespace editor_fixture {

using test_support::gzip;

inline bool write_file(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// An English list: "teh" is one edit from the, ten and then; "tst" from six
// words, more than a menu shows.
inline const QByteArray ENGLISH_JSON =
    R"({"the": 100, "then": 20, "ten": 10, "hello": 10, "world": 10, "cat": 5, "and": 50,)"
    R"( "meeting": 5, "notes": 5, "ok": 5, "here": 5, "now": 5, "test": 9, "tat": 1,)"
    R"( "tit": 1, "tot": 1, "tut": 1, "tsk": 1})";

// The menu's action with exactly this text, or null.
inline QAction *action_named(const QMenu &menu, const QString &text)
{
    for (QAction *action : menu.actions())
        if (action->text() == text)
            return action;
    return nullptr;
}

} // namespace editor_fixture
