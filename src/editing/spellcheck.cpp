/*
 * Lists the spell-checking languages with their own names, locates each language's personal word
 * list, and builds the per-language checker that wraps a spell::FrequencyChecker. The checker
 * reads the personal list at construction and gives its trimmed, non-blank lines to the engine.
 * add teaches the engine one word, then appends it to the same file, so both paths share
 * read_personal_file with its size and UTF-8 checks. unknown and suggestions only prepare the
 * input for the engine and order what it returns.
 */
#include "editing/spellcheck.h"

#include "common/errors.h"
#include "common/folders.h"
#include "common/text.h"
#include "editing/spellengine.h"
#include "editing/spellwordlist.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringDecoder>

#include <algorithm>
#include <optional>

const QList<std::pair<QString, QString>> LANGUAGE_NAMES = {
    {QStringLiteral("en"), QStringLiteral("English")},
    {QStringLiteral("es"), QString::fromUtf8("Español")},
    {QStringLiteral("fr"), QString::fromUtf8("Français")},
    {QStringLiteral("it"), QStringLiteral("Italiano")},
    {QStringLiteral("pt"), QString::fromUtf8("Português")},
    {QStringLiteral("de"), QStringLiteral("Deutsch")},
    {QStringLiteral("ru"), QString::fromUtf8("Русский")},
    {QStringLiteral("ar"), QString::fromUtf8("العربية")},
    {QStringLiteral("lv"), QString::fromUtf8("Latviešu")},
    {QStringLiteral("eu"), QStringLiteral("Euskara")},
    {QStringLiteral("nl"), QStringLiteral("Nederlands")},
    {QStringLiteral("fa"), QString::fromUtf8("فارسی")},
};

namespace {

// A function-local static, built on first use. An empty text means the default folder is used.
QString &personal_folder_override()
{
    static QString folder;
    return folder;
}

// The personal list as text, or no value when the file does not exist. A
// byte-order mark at the start is not part of the first word.
std::optional<QString> read_personal_file(const QString &path)
{
    if (!QFileInfo::exists(path))
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FileSystemError(file.errorString() + QStringLiteral(": ") + spell::quoted_path(path));
    // The limit is shown in megabytes: 16 << 20 bytes shifted right by 20 gives 16.
    const auto too_large = [&path] {
        return PersonalWordListError(
            QStringLiteral("Personal word list too large: ") + spell::quoted_path(path) +
            QStringLiteral(" is larger than %1 MB").arg(PERSONAL_LIST_MAX_BYTES >> 20));
    };
    if (file.size() > PERSONAL_LIST_MAX_BYTES)
        throw too_large();
    const QByteArray bytes = file.readAll();
    // Checked again: the file may have grown since its size was read.
    if (bytes.size() > PERSONAL_LIST_MAX_BYTES)
        throw too_large();
    if (file.error() != QFileDevice::NoError)
        throw FileSystemError(file.errorString() + QStringLiteral(": ") + spell::quoted_path(path));
    // The decoder records invalid bytes, so a list that is not valid UTF-8 is rejected rather than
    // loaded with substituted characters.
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString content = decoder.decode(bytes);
    if (decoder.hasError())
        throw InvalidValueError(QStringLiteral("Not valid UTF-8 text: ") + spell::quoted_path(path));
    return content;
}

#ifdef Q_OS_WIN
// The line end written after each added word: CRLF on Windows, LF elsewhere.
constexpr char LINE_END[] = "\r\n";
#else
constexpr char LINE_END[] = "\n";
#endif

} // namespace

QList<std::pair<QString, QString>> available_languages()
{
    // Keeps only codes the engine supports, in LANGUAGE_NAMES order. A code found in only one of
    // the two lists is left out.
    const QStringList &supported = spell::languages();
    const QSet<QString> codes(supported.begin(), supported.end());
    QList<std::pair<QString, QString>> result;
    for (const auto &entry : LANGUAGE_NAMES)
        if (codes.contains(entry.first))
            result.append(entry);
    return result;
}

QString personal_dictionary_folder()
{
    if (!personal_folder_override().isEmpty())
        return personal_folder_override();
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
        .filePath(QStringLiteral("dictionaries"));
}

QString personal_dictionary_path(const QString &language)
{
    return QDir(personal_dictionary_folder())
        .filePath(QStringLiteral("personal-") + language + QStringLiteral(".txt"));
}

void set_personal_dictionary_folder(const QString &folder)
{
    personal_folder_override() = folder;
}

OfflineSpellChecker::OfflineSpellChecker(const QString &language,
                                         const QString &personal_dictionary)
{
    // Checked before the engine is built, so an unsupported code gets this message rather than the
    // engine's missing-list one.
    if (!spell::languages().contains(language))
        throw InvalidValueError(QStringLiteral("Unsupported spellcheck language: ") + language);
    _language = language;
    _personal_dictionary = personal_dictionary;
    _engine = std::make_unique<spell::FrequencyChecker>(language);

    // A missing personal list is not an error: the checker starts with the frequency list alone.
    if (const std::optional<QString> content = read_personal_file(_personal_dictionary)) {
        QStringList words;
        for (const QString &line : text::split_lines(*content)) {
            const QString word = text::trim(line);
            if (!word.isEmpty())
                words.append(word);
        }
        _engine->load_words(words);
    }
}

// Defined here, where spell::FrequencyChecker is a complete type, because the unique_ptr's deleter
// needs that full type.
OfflineSpellChecker::~OfflineSpellChecker() = default;
OfflineSpellChecker::OfflineSpellChecker(OfflineSpellChecker &&) noexcept = default;
OfflineSpellChecker &OfflineSpellChecker::operator=(OfflineSpellChecker &&) noexcept = default;

QSet<QString> OfflineSpellChecker::unknown(const QStringList &words) const
{
    // A text repeats its words: each distinct spelling is lower-cased once.
    QStringList forms;
    QSet<QString> written;
    QSet<QString> seen;
    for (const QString &word : words) {
        // Words of zero or one code point are never checked. Exact repeats are skipped before
        // lower-casing and lower-cased repeats after it, so "The" and "the" reach the engine as
        // one form.
        if (written.contains(word) || text::code_point_count(word) <= 1)
            continue;
        written.insert(word);
        QString form = text::lower(word);
        if (!seen.contains(form)) {
            seen.insert(form);
            forms.append(std::move(form));
        }
    }
    return _engine->unknown(forms);
}

QStringList OfflineSpellChecker::suggestions(const QString &word, int limit) const
{
    if (limit <= 0)
        return {};
    const QString lowered = text::lower(word);
    const std::optional<QSet<QString>> candidates = _engine->candidates(lowered);
    if (!candidates || candidates->isEmpty())
        return {};
    // The best correction is judged on the word as written: letter case
    // decides which candidates the accent rule prefers.
    const std::optional<QString> best =
        lowered == word ? _engine->correction_among(word, *candidates) : _engine->correction(word);
    // Puts the best correction first and the rest in code-point order: candidates {cat, cot, cut}
    // with best cut give cut, cat, cot. With no best, every candidate sorts by code points alone.
    QStringList sorted = candidates->values();
    std::sort(sorted.begin(), sorted.end(), [&](const QString &a, const QString &b) {
        const bool a_other = a != best, b_other = b != best;
        if (a_other != b_other)
            return !a_other;
        return text::compare_code_points(a, b) < 0;
    });
    // Trimmed after sorting, so the best correction survives any limit of one or more.
    if (sorted.size() > limit)
        sorted.resize(limit);
    return sorted;
}

void OfflineSpellChecker::add(const QString &word)
{
    const QString normalized = text::lower(text::trim(word));
    if (normalized.isEmpty())
        return;
    // The engine learns the word before the file is touched, so the word stays known for this
    // checker's life even when writing below throws.
    _engine->load_words({normalized});

    make_folders(QFileInfo(_personal_dictionary).absolutePath());

    const std::optional<QString> content = read_personal_file(_personal_dictionary);
    QByteArray line;
    if (content) {
        // Re-read on each add, so a word added to the file since construction is not written
        // twice.
        if (text::split_lines(*content).contains(normalized))
            return;
        // A hand-edited last line without its line end must not run into the new word.
        if (!content->isEmpty() && !text::is_line_break(content->back().unicode()))
            line += LINE_END;
    }
    line += normalized.toUtf8() + LINE_END;

    QFile file(_personal_dictionary);
    // Append mode leaves existing lines untouched. A short write or a failed flush is reported the
    // same way as a failed open.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append) || file.write(line) != line.size() ||
        !file.flush())
        throw FileSystemError(file.errorString() + QStringLiteral(": ") +
                              spell::quoted_path(_personal_dictionary));
    // Closing can still fail, so the error state is checked once more after close.
    file.close();
    if (file.error() != QFileDevice::NoError)
        throw FileSystemError(file.errorString() + QStringLiteral(": ") +
                              spell::quoted_path(_personal_dictionary));
}
