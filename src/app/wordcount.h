#pragma once

// Words of a note's body, as the status line counts them.

#include <QStringView>

class QTextDocument;

// Words of a body: runs of letters and digits, optionally joined by one
// apostrophe (' or U+2019) to a second run; the underscore separates words.
int count_words(QStringView body);
// count_words of a document's plain text, kept up to date as the document
// changes: each edit recounts only the lines it touched, so the count of a
// long body costs nothing per keystroke. The first call for a document
// counts it whole.
int document_word_count(QTextDocument *document);
// Reading time at 200 words a minute, rounded up.
int reading_minutes(int words);
