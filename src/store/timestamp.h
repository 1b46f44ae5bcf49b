#pragma once

// Reading the time stamps the store writes (NoteRepository::_time_stamp).

#include <QDateTime>
#include <QString>

#include <optional>

// The instant a time stamp names. The store's own form
// "YYYY-MM-DDTHH:MM:SS+00:00" is read without the cost of a general parse;
// other ISO-8601 texts, possible only in a file changed by other means, are
// read too, a missing offset as UTC. No value when the text names no instant.
std::optional<QDateTime> parse_time_stamp(const QString &stamp);
