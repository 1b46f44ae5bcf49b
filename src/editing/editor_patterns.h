#pragma once

// The text rules of the Markdown body editor, apart from the widget: which
// words the spell check examines, and which note link or tag a place on a
// line belongs to. Every offset is in UTF-16 units, the unit of Qt's text
// cursors, so results can be handed to a QTextCursor unchanged.

#include <QList>
#include <QRegularExpression>
#include <QString>

#include <optional>

namespace editing {

// One word occurrence: document positions [start, end) and the word as written.
struct Misspelling {
    int start = 0;
    int end = 0;
    QString word;

    friend bool operator==(const Misspelling &, const Misspelling &) = default;
};

// The editor's patterns, compiled once and shared by every editor (the class
// MarkdownTextEdit offers them under the same names).
// A clickable tag: "#" not after a word character or "#"; group 1 is the name.
extern const QRegularExpression TAG_PATTERN;
// [[title]] on one line; group 1 is the text between the brackets.
extern const QRegularExpression NOTE_LINK_PATTERN;
// A word the spell check examines: letters (and non-decimal numerals), with
// at most one inner apostrophe.
extern const QRegularExpression WORD_PATTERN;
// A web address with a lower-case scheme or "www.", up to the next white space.
extern const QRegularExpression URL_PATTERN;
extern const QRegularExpression INLINE_CODE_PATTERN;
// A hashtag whatever precedes its "#".
extern const QRegularExpression HASHTAG_PATTERN;

// The words of a note body the spell check asks about, in document order:
// fenced code blocks, web addresses, inline code and hashtags left out.
// `text` may be a run of whole lines of a longer body: `offset` is then the
// document position of its first character and `fenced` whether a fenced
// block is open where it starts.
QList<Misspelling> spellcheck_candidates(const QString &text, int offset = 0, bool fenced = false);

// Whether a run of whole lines opens or closes fenced blocks an odd number
// of times: the fence state after it is the state before it, inverted.
bool toggles_fence(const QString &lines);

// The lower-cased name of the tag whose match holds offset (both ends count),
// the first such match winning.
std::optional<QString> tag_in_line(const QString &line, qsizetype offset);
// The trimmed title of the note link whose match holds offset (both ends count).
std::optional<QString> note_link_in_line(const QString &line, qsizetype offset);

} // namespace editing
