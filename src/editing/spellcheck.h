#pragma once

// The offline spell checker of the editing widgets: the spell-checking
// languages, and one checker per language that joins the language's
// word-frequency list with the user's personal word list.

#include "common/errors.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <utility>

namespace spell {
class FrequencyChecker;
}

// Spell-checking language code -> the language's own name for itself, in the
// order every list of languages is shown in.
extern const QList<std::pair<QString, QString>> LANGUAGE_NAMES;

// The (code, name) pairs that can be chosen, in the order of LANGUAGE_NAMES.
QList<std::pair<QString, QString>> available_languages();

// The folder of the personal word lists: "dictionaries" in the per-user
// application-data folder, or the folder set with set_personal_dictionary_folder.
QString personal_dictionary_folder();
// The personal word list of a language: "personal-<code>.txt" in that folder.
QString personal_dictionary_path(const QString &language);
// Moves the personal word lists elsewhere (tests); an empty text restores the default.
void set_personal_dictionary_folder(const QString &folder);

// Personal word lists larger than this are not read: a list that size is no
// hand-kept list, and reading it would hold the editor for seconds.
inline constexpr qint64 PERSONAL_LIST_MAX_BYTES = qint64(16) << 20;

// A personal word list that is not read because it is too large.
class PersonalWordListError : public InvalidValueError {
public:
    using InvalidValueError::InvalidValueError;
};

// The checker for one language. The word-frequency list and the personal
// word list are read when it is created; words added later are known at once
// and appended to the personal list.
class OfflineSpellChecker {
public:
    // Throws InvalidValueError for an unsupported language ("Unsupported
    // spellcheck language: xx") or a language without an installed list,
    // FileSystemError / InvalidValueError when a list cannot be read or
    // decoded, and PersonalWordListError for a personal list larger than
    // PERSONAL_LIST_MAX_BYTES. Safe on any thread.
    OfflineSpellChecker(const QString &language, const QString &personal_dictionary);
    ~OfflineSpellChecker();
    OfflineSpellChecker(OfflineSpellChecker &&) noexcept;
    OfflineSpellChecker &operator=(OfflineSpellChecker &&) noexcept;

    QString language() const { return _language; }
    QString personal_dictionary() const { return _personal_dictionary; }
    const spell::FrequencyChecker &engine() const { return *_engine; }

    // The lower-cased forms of the given words, longer than one character,
    // that the checker does not know. Never fails.
    QSet<QString> unknown(const QStringList &words) const;
    // At most `limit` corrections for `word`, the best first. Never fails.
    QStringList suggestions(const QString &word, int limit = 5) const;
    // Learns the trimmed, lower-cased word and appends it to the personal
    // list unless a line of the list already holds exactly it. Throws
    // FileSystemError when the folder or the file cannot be written, and
    // PersonalWordListError when the list has grown too large to read.
    void add(const QString &word);

private:
    QString _language;
    QString _personal_dictionary;
    std::unique_ptr<spell::FrequencyChecker> _engine;
};
