#include "editing/editor.h"

#include "common/text.h"
#include "editing/spellcheck.h"
#include "editing/spellwordlist.h"

#include <QColor>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTimer>

namespace {

// Paths are compared as paths: "a//b" and "a/./b" name the same file.
QString as_path(const QString &path)
{
    return path.isEmpty() ? path : QDir::cleanPath(path);
}

// What identifies the content of a file for "has it changed": presence, size, time.
QString file_stamp(const QString &path)
{
    if (path.isEmpty())
        return QStringLiteral("-");
    const QFileInfo info(path);
    if (!info.exists())
        return path + QStringLiteral("|absent");
    return QStringLiteral("%1|%2|%3")
        .arg(path)
        .arg(info.size())
        .arg(info.lastModified().toMSecsSinceEpoch());
}

} // namespace

MarkdownTextEdit::MarkdownTextEdit(QWidget *parent) : QTextEdit(parent)
{
    // Pointer moves without a pressed button must reach mouseMoveEvent for the link hand.
    setMouseTracking(true);
    _spellcheck_timer = new QTimer(this);
    _spellcheck_timer->setSingleShot(true);
    _spellcheck_timer->setInterval(SPELLCHECK_DELAY_MS);
    connect(_spellcheck_timer, &QTimer::timeout, this, &MarkdownTextEdit::run_spellcheck);
    connect(this, &QTextEdit::textChanged, this, &MarkdownTextEdit::schedule_spellcheck);
}

MarkdownTextEdit::~MarkdownTextEdit() = default;

void MarkdownTextEdit::configure_spellcheck(const std::optional<QString> &language,
                                            const QString &personal_dictionary)
{
    _spellcheck_enabled = language.has_value();
    if (language) {
        const QString path = as_path(personal_dictionary);
        if (language != _spellcheck_language || path != _personal_dictionary) {
            _spellchecker.reset();
            _failed_source.reset();
            _spellcheck_language = language;
            _personal_dictionary = path;
        }
        schedule_spellcheck();
        return;
    }
    _spellchecker.reset();
    _failed_source.reset();
    _spellcheck_language.reset();
    _personal_dictionary.reset();
    _spellcheck_timer->stop();
    _misspellings.clear();
    setExtraSelections({});
}

void MarkdownTextEdit::schedule_spellcheck()
{
    if (_spellcheck_enabled)
        _spellcheck_timer->start();
}

void MarkdownTextEdit::run_spellcheck()
{
    // A run that fails is abandoned quietly: the previous underlines stay.
    try {
        _check_now();
    } catch (...) {
    }
}

void MarkdownTextEdit::_check_now()
{
    if (!_spellcheck_enabled || !_ensure_spellchecker())
        return;

    const QList<editing::Misspelling> candidates = editing::spellcheck_candidates(toPlainText());
    QStringList words;
    words.reserve(candidates.size());
    for (const auto &candidate : candidates)
        words.append(candidate.word);
    const QSet<QString> unrecognised = _spellchecker->unknown(words);

    QList<editing::Misspelling> found;
    if (!unrecognised.isEmpty()) {
        // A long note repeats its words: lower-case each distinct spelling once.
        QHash<QString, bool> verdicts;
        for (const auto &candidate : candidates) {
            auto verdict = verdicts.constFind(candidate.word);
            if (verdict == verdicts.cend())
                verdict = verdicts.insert(candidate.word,
                                          unrecognised.contains(text::lower(candidate.word)));
            if (*verdict)
                found.append(candidate);
        }
    }
    _misspellings = std::move(found);
    _set_underlines();
}

bool MarkdownTextEdit::_ensure_spellchecker()
{
    if (_spellchecker)
        return true;
    if (!_spellcheck_language || !_personal_dictionary)
        return false;
    const CheckerSource source = _checker_source();
    if (_failed_source && *_failed_source == source)
        return false;
    try {
        _spellchecker =
            std::make_unique<OfflineSpellChecker>(*_spellcheck_language, *_personal_dictionary);
    } catch (...) {
        _failed_source = source;
        return false;
    }
    _failed_source.reset();
    return true;
}

MarkdownTextEdit::CheckerSource MarkdownTextEdit::_checker_source() const
{
    const QString language = _spellcheck_language.value_or(QString());
    const QString personal = _personal_dictionary.value_or(QString());
    QString lists;
    try {
        lists = file_stamp(spell::word_list_path(language));
    } catch (...) {
        lists = QStringLiteral("?");
    }
    return {language, personal, lists + QLatin1Char('\n') + file_stamp(personal)};
}

void MarkdownTextEdit::_set_underlines()
{
    QTextCharFormat underline;
    underline.setUnderlineColor(QColor(0xe3, 0x5b, 0x66));
    underline.setUnderlineStyle(QTextCharFormat::SpellCheckUnderline);

    QList<QTextEdit::ExtraSelection> selections;
    selections.reserve(_misspellings.size());
    QTextCursor cursor(document());
    for (const auto &misspelling : _misspellings) {
        cursor.setPosition(misspelling.start);
        cursor.setPosition(misspelling.end, QTextCursor::KeepAnchor);
        selections.append({cursor, underline});
    }
    // Extra selections, not document formats: formatting the text would mark the note as changed.
    setExtraSelections(selections);
}
