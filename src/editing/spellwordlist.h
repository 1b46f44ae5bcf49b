#pragma once

// Reading the word-frequency lists: one "<code>.json.gz" per language, a
// gzip-compressed JSON object mapping each word to its count, and the folders
// they are looked for in.

#include "editing/spellmemory.h"

#include <QString>
#include <QStringList>

#include <cstddef>

namespace spell {

class WordCounts;

// The most a word list may expand to: several times the largest list shipped,
// far below what a small damaged or hostile file can expand to.
constexpr std::size_t MAX_EXPANDED_LIST_BYTES = std::size_t(128) << 20;

// The whole decompressed content of a gzip file (every member, in order).
// Throws FileSystemError when the file cannot be read, InvalidValueError when
// it is not gzip data or expands to more than `limit` bytes.
BulkVector<char> inflate_gzip_file(const QString &path,
                                   std::size_t limit = MAX_EXPANDED_LIST_BYTES);

// Adds the words of a JSON object of integer counts, `{"word": 12, ...}`, to
// `counts`. Throws InvalidValueError (naming `source`) for anything else,
// text that is not UTF-8 included.
void read_word_counts(const char *json, std::size_t size, WordCounts &counts,
                      const QString &source);

// Adds every word of the list file at `path` to `counts` with its count.
// Throws as inflate_gzip_file, and InvalidValueError when the content is not a
// JSON object of integer counts.
void read_word_list(const QString &path, WordCounts &counts);

// Folders searched for word lists, in order: the one set with
// set_word_list_folder when there is one (then it alone), otherwise the
// installed data folders and share/scrivelark/dictionaries one and two folders
// above the program's own (an installed program, a build tree).
QStringList word_list_folders();
// Makes `folder` the only place lists are looked for; an empty text restores
// the default search.
void set_word_list_folder(const QString &folder);
// Path of the list for `code` (lower-cased) in the first folder holding one;
// empty when none does.
QString word_list_path(const QString &code);

// A path as error messages show it: native separators, in single quotes.
QString quoted_path(const QString &path);

} // namespace spell
