#pragma once

// Line comparison for the revision history: the unified-diff text of two
// texts' differences.

#include <QList>
#include <QString>
#include <QStringList>

// The unified diff from `from` to `to`, one entry per output line and no line
// terminators: the "--- " and "+++ " header lines with the labels (no dates),
// then hunks with `context` unchanged lines around each change; changes with at
// most 2 * `context` unchanged lines between them share a hunk, and where lines
// were replaced the removed ones come first. Empty when the lists are equal.
QStringList unified_diff(const QStringList &from, const QStringList &to, const QString &from_label,
                         const QString &to_label, int context = 3);

// What a line of a unified diff is, known from how the diff was built (a
// removed line may itself start with "--", an added one with "++").
enum class DiffLineKind { FromHeader, ToHeader, HunkHeader, Unchanged, Removed, Added };

// A diff as one text and the kind of each of its lines, in order.
struct DiffText {
    QString text;
    QList<DiffLineKind> kinds;
};

// The same diff as one text, its lines joined by line feeds with none at the
// end, with the kind of every line; empty when the lists are equal.
DiffText unified_diff_with_kinds(const QStringList &from, const QStringList &to,
                                 const QString &from_label, const QString &to_label,
                                 int context = 3);
// The same over views of lines, which need no copy of each line.
DiffText unified_diff_with_kinds(const QList<QStringView> &from, const QList<QStringView> &to,
                                 const QString &from_label, const QString &to_label,
                                 int context = 3);

// The text of unified_diff_with_kinds alone.
QString unified_diff_text(const QStringList &from, const QStringList &to, const QString &from_label,
                          const QString &to_label, int context = 3);
