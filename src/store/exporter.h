#pragma once

// Markdown export: one note as a file with a metadata header, or every note
// into a new time-stamped backup folder. Failures are FileSystemError with the
// system's message; a failed write never leaves a truncated file behind.

#include "store/note.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>

// A file name for a note title, ending in ".md": characters that file systems
// refuse become "-", bidirectional controls are left out, white space runs
// become one space, at most 80 code points and short enough for the file system.
QString safe_filename(const QString &title);

// The exported text of a note: the "---" header with id, title, tags, times and
// flags, an empty line, then the body ending with a line feed.
QString note_markdown(const Note &note);

// Writes the note to destination, creating its folder. Returns destination.
QString export_note(const Note &note, const QString &destination);

// Creates "Scrivelark Backup <local time>" inside destination and writes each
// note into it as "<id, six digits> - <safe file name>". Returns the new folder.
// Fails when that folder already exists.
QString backup_markdown(const QList<Note> &notes, const QString &destination,
                        const QDateTime &now = QDateTime::currentDateTime());

// Called with each file's path once a backup has written it; none by default.
// For tests that change the backup folder half-way.
void set_backup_file_hook(std::function<void(const QString &path)> hook);
