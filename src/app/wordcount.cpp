#include "app/wordcount.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <array>
#include <numeric>
#include <vector>

namespace {

// Letters and numbers of ASCII: the characters most bodies are made of,
// classified without a property lookup.
constexpr auto ASCII_LETTER_OR_NUMBER = [] {
    std::array<bool, 128> table{};
    for (char16_t c = u'0'; c <= u'9'; ++c)
        table[c] = true;
    for (char16_t c = u'A'; c <= u'Z'; ++c)
        table[c] = table[c + (u'a' - u'A')] = true;
    return table;
}();

bool letter_or_number(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Number_DecimalDigit:
    case QChar::Number_Letter:
    case QChar::Number_Other:
        return true;
    default:
        return false;
    }
}

} // namespace

int count_words(QStringView body)
{
    // The rule is the pattern "[\p{L}\p{N}]+(?:['’][\p{L}\p{N}]+)?" matched
    // left to right; a regular expression over a long body costs far more
    // than this walk over its code points, which counts the same matches.
    enum { outside, first_run, apostrophe, second_run } state = outside;
    int count = 0;
    const qsizetype size = body.size();
    const char16_t *units = body.utf16();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t unit = units[i];
        bool word_character;
        if (unit < 0x80) {
            word_character = ASCII_LETTER_OR_NUMBER[unit];
        } else if (QChar::isHighSurrogate(unit) && i + 1 < size &&
                   QChar::isLowSurrogate(units[i + 1])) {
            word_character = letter_or_number(QChar::surrogateToUcs4(unit, units[i + 1]));
            ++i;
        } else {
            // A lone surrogate reads as U+FFFD, which is no letter.
            word_character = !QChar::isSurrogate(unit) && letter_or_number(unit);
        }
        if (word_character) {
            if (state == outside)
                ++count;
            state = state == apostrophe || state == second_run ? second_run : first_run;
        } else if (state == first_run && (unit == u'\'' || unit == u'\u2019')) {
            state = apostrophe;
        } else {
            state = outside;
        }
    }
    return count;
}

namespace {

// Beyond this many characters of changed blocks, the text is read whole.
constexpr int WHOLE_TEXT_SPAN = 64 * 1024;

// Keeps every block of its document counted; a child of the document. The
// counts sit in a list of its own, one per block in block order, so that
// nothing else that keeps data in the blocks (a highlighter's user data or
// state) can lose or change them. Words never span blocks (a block break is
// no letter), so the sum over blocks is the count of the whole text.
class DocumentWordCount : public QObject {
public:
    explicit DocumentWordCount(QTextDocument *document) : QObject(document), _document(document)
    {
        setObjectName(QStringLiteral("document_word_count"));
        _replace(0, -1, document->firstBlock(), document->lastBlock());
        connect(document, &QTextDocument::contentsChange, this,
                [this](int position, int /*removed*/, int added) { _changed(position, added); });
    }
    int count() const { return int(_total); }

private:
    // Blocks before the change keep their numbers and those after it their
    // order, so the blocks that now stand from the change's first block to
    // its last replace as many as the block count has grown or shrunk.
    void _changed(int position, int added)
    {
        QTextBlock first = _document->findBlock(position);
        if (!first.isValid())
            first = _document->firstBlock();
        QTextBlock last = _document->findBlock(position + added);
        if (!last.isValid())
            last = _document->lastBlock();
        const qsizetype from = first.blockNumber();
        const qsizetype replaced_last =
            last.blockNumber() - (_document->blockCount() - qsizetype(_words.size()));
        if (from > qsizetype(_words.size()) || replaced_last < from - 1 ||
            replaced_last >= qsizetype(_words.size())) {
            // Out of step (no change should get here): count everything again.
            _replace(0, qsizetype(_words.size()) - 1, _document->firstBlock(),
                     _document->lastBlock());
            return;
        }
        _replace(from, replaced_last, first, last);
    }

    // Puts the counts of the blocks `block` to `last` in place of the kept
    // counts from index `from` to `replaced_last` (none when it is from - 1).
    void _replace(qsizetype from, qsizetype replaced_last, QTextBlock block, const QTextBlock &last)
    {
        std::vector<int> fresh;
        if (last.position() - block.position() > WHOLE_TEXT_SPAN) {
            // Many lines (a body loaded): one copy of the changed span read in
            // slices costs less than a text per block. Only the span: a body
            // filled in slices would otherwise copy all it holds per slice.
            QTextCursor span(_document);
            span.setPosition(block.position());
            span.setPosition(last.position() + last.length() - 1, QTextCursor::KeepAnchor);
            const QString raw = span.selectedText();
            fresh.reserve(size_t(last.blockNumber() - block.blockNumber() + 1));
            for (int at = 0; block.isValid(); block = block.next()) {
                const int length = block.length();
                fresh.push_back(count_words(QStringView(raw).mid(at, length - 1)));
                if (block == last)
                    break;
                at += length;
            }
        } else {
            for (; block.isValid(); block = block.next()) {
                fresh.push_back(count_words(block.text()));
                if (block == last)
                    break;
            }
        }
        const auto start = _words.begin() + from;
        const qsizetype replaced = replaced_last - from + 1;
        _total -= std::accumulate(start, start + replaced, qint64(0));
        _total += std::accumulate(fresh.begin(), fresh.end(), qint64(0));
        // One shift of the counts that follow, by the change in block count.
        const qsizetype grown = qsizetype(fresh.size()) - replaced;
        if (grown > 0)
            _words.insert(start + replaced, size_t(grown), 0);
        else if (grown < 0)
            _words.erase(start + replaced + grown, start + replaced);
        std::copy(fresh.begin(), fresh.end(), _words.begin() + from);
    }

    QTextDocument *_document;
    std::vector<int> _words;
    qint64 _total = 0;
};

} // namespace

int document_word_count(QTextDocument *document)
{
    // Found by name: the class has no meta-object of its own to be found by.
    QObject *child = document->findChild<QObject *>(QStringLiteral("document_word_count"),
                                                    Qt::FindDirectChildrenOnly);
    auto *counter =
        child ? static_cast<DocumentWordCount *>(child) : new DocumentWordCount(document);
    return counter->count();
}

int reading_minutes(int words)
{
    return words <= 0 ? 0 : (words + 199) / 200;
}
