#pragma once

// Tag text: a note's tag names, lower case, each once, in first-seen order,
// joined by ", ". A tag name holds no white space, "#" or ",".

#include <QString>
#include <QStringList>

// The tag names in any text: split on "#", "," and white space, lower-cased,
// repeats dropped. Never fails.
QStringList parse_tags(const QString &value);

// The stored tag text for any text: parse_tags joined by ", ".
QString format_tags(const QString &value);
