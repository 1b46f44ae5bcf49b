#include "store/linkcandidates.h"

#include "common/text.h"
#include "store/fulltextindex.h"

#include <QByteArray>
#include <QStringList>

#include <sqlite3.h>
#include <unicode/uchar.h>
#include <unicode/uset.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <vector>

namespace store_detail {

namespace {

// The part of SQLite's FTS5 extension interface used here (fts5.h, API
// version 2); the system's SQLite headers do not ship fts5.h.
struct FtsTokenizerHandle;
using FtsTokenCallback = int (*)(void *context, int flags, const char *token, int size, int start,
                                 int end);
struct FtsTokenizerMethods {
    int (*create)(void *data, const char **arguments, int count, FtsTokenizerHandle **out);
    void (*destroy)(FtsTokenizerHandle *);
    int (*tokenize)(FtsTokenizerHandle *, void *context, int flags, const char *text, int size,
                    FtsTokenCallback callback);
};
struct FtsApi {
    int version;
    int (*create_tokenizer)(FtsApi *, const char *, void *, FtsTokenizerMethods *,
                            void (*)(void *));
    int (*find_tokenizer)(FtsApi *, const char *name, void **data, FtsTokenizerMethods *);
    void *create_function;
};
constexpr int FTS_TOKENIZE_DOCUMENT = 0x0004;

// A CREATE statement without its white space, as index_is_ours compares them.
std::string without_space(std::string sql)
{
    sql.erase(std::remove_if(sql.begin(), sql.end(),
                             [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }),
              sql.end());
    return sql;
}

// The full-text table as the store creates it (SQLite keeps the statement
// without "IF NOT EXISTS" and the ";"), as the upgrade made while the library
// is in use leaves it (SQLite quotes a renamed table's name), and as older
// versions made it before its prefix index: FTS5's default tokenizer in each.
// A table made otherwise (another tokenizer, other options) is not narrowed by.
const std::array<std::string, 3> &own_indexes()
{
    static const std::array<std::string, 3> indexes = [] {
        std::string current = without_space(CREATE_FULL_TEXT_INDEX);
        const std::string if_not_exists = "IFNOTEXISTS";
        current.erase(current.find(if_not_exists), if_not_exists.size());
        if (current.ends_with(';'))
            current.pop_back();
        std::string renamed = current;
        const std::string name = "notes_fts";
        renamed.replace(renamed.find(name), name.size(), "\"" + name + "\"");
        return std::array<std::string, 3>{
            current, renamed,
            "CREATEVIRTUALTABLEnotes_ftsUSINGfts5(title,tags,body,content='notes',"
            "content_rowid='id')"};
    }();
    return indexes;
}

struct Token {
    std::string text;
    int start = 0; // UTF-8 byte offsets in the tokenized text
    int end = 0;
};

// FTS5's default tokenizer, the one `notes_fts` uses, asked directly.
class Tokenizer {
public:
    explicit Tokenizer(sqlite3 *db)
    {
        FtsApi *api = nullptr;
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT fts5(?1)", -1, &stmt, nullptr) == SQLITE_OK) {
            sqlite3_bind_pointer(stmt, 1, static_cast<void *>(&api), "fts5_api_ptr", nullptr);
            sqlite3_step(stmt);
        }
        sqlite3_finalize(stmt);
        if (!api || api->version < 2)
            return;
        void *data = nullptr;
        // No name: the default tokenizer, which a table naming none uses.
        if (api->find_tokenizer(api, nullptr, &data, &_methods) != SQLITE_OK)
            return;
        if (_methods.create(data, nullptr, 0, &_handle) != SQLITE_OK)
            _handle = nullptr;
    }
    ~Tokenizer()
    {
        if (_handle)
            _methods.destroy(_handle);
    }
    Tokenizer(const Tokenizer &) = delete;
    Tokenizer &operator=(const Tokenizer &) = delete;

    bool valid() const { return _handle != nullptr; }

    // The tokens of a UTF-8 text; false when the tokenizer fails.
    bool tokens(const std::string &text, std::vector<Token> &out) const
    {
        out.clear();
        const auto collect = [](void *context, int, const char *token, int size, int start,
                                int end) {
            static_cast<std::vector<Token> *>(context)->push_back(
                {std::string(token, std::size_t(size)), start, end});
            return SQLITE_OK;
        };
        return _methods.tokenize(_handle, &out, FTS_TOKENIZE_DOCUMENT, text.data(),
                                 int(text.size()), collect) == SQLITE_OK;
    }

    // The token texts alone; a failure reads as a list no text gives.
    std::vector<std::string> texts(const std::string &text) const
    {
        std::vector<Token> found;
        if (!tokens(text, found))
            return {std::string("\0failed", 7)};
        std::vector<std::string> result;
        for (Token &token : found)
            result.push_back(std::move(token.text));
        return result;
    }

private:
    FtsTokenizerMethods _methods{};
    FtsTokenizerHandle *_handle = nullptr;
};

std::string utf8(const UChar *units, int32_t size)
{
    return QString::fromUtf16(units, size).toStdString();
}

// What the tokenizer and full case folding disagree on, found once.
struct Hazards {
    bool known = false;
    // Every character that the tokenizer does not treat as its folding, with
    // that folding (both UTF-8): a link text may hold the character where the
    // key holds its folding, and then index tokens differ there.
    std::vector<std::pair<std::string, std::string>> stand_ins;
    // ASCII characters that end a token wherever they stand.
    std::array<bool, 128> separator{};
};

// Every character that full case folding may change: those whose
// decomposition changes when folded (Unicode's Changes_When_Casefolded) and
// those that have a decomposition. Made once from ICU's property data, which
// is far quicker than asking about each of the 1.1 million code points.
const USet *fold_candidates()
{
    static const USet *const set = [] {
        UErrorCode status = U_ZERO_ERROR;
        USet *candidates =
            uset_openPattern(u"[[:Changes_When_Casefolded:][:^NFD_Quick_Check=Yes:]]", -1, &status);
        if (U_FAILURE(status))
            return static_cast<USet *>(nullptr);
        uset_freeze(candidates);
        return candidates;
    }();
    return set;
}

Hazards find_hazards(const Tokenizer &tokenizer)
{
    Hazards hazards;
    for (int c = 0; c < 128; ++c) {
        const std::string one(1, char(c));
        hazards.separator[std::size_t(c)] =
            tokenizer.texts(one).empty() &&
            tokenizer.texts("a" + one + "a") == std::vector<std::string>{"a", "a"};
    }
    // The tokenizer reads code points one at a time, inside or outside a token.
    // A character stands in for its folding in every text exactly when the two
    // give the same tokens at the start of a token and inside one, and leave
    // the same state behind; these four texts show all of that.
    const auto same_tokens = [&](const std::string &a, const std::string &b) {
        for (const auto &[before, after] :
             {std::pair{"", ""}, std::pair{"a", ""}, std::pair{"", "a"}, std::pair{"a", "a"}})
            if (tokenizer.texts(before + a + after) != tokenizer.texts(before + b + after))
                return false;
        return true;
    };
    UChar source[2];
    UChar folded[16];
    const USet *candidates = fold_candidates();
    if (candidates == nullptr)
        return {};
    for (int32_t item = 0, items = uset_getItemCount(candidates); item < items; ++item) {
        UChar32 first = 0, last = -1;
        UErrorCode range_status = U_ZERO_ERROR;
        // A pattern of properties holds ranges only, never strings.
        if (uset_getItem(candidates, item, &first, &last, nullptr, 0, &range_status) != 0 ||
            U_FAILURE(range_status))
            return {};
        for (UChar32 c = first; c <= last; ++c) {
            if (U_IS_SURROGATE(c))
                continue;
            int32_t size = 0;
            U16_APPEND_UNSAFE(source, size, c);
            UErrorCode status = U_ZERO_ERROR;
            const int32_t folded_size =
                u_strFoldCase(folded, 16, source, size, U_FOLD_CASE_DEFAULT, &status);
            if (U_FAILURE(status))
                return {};
            if (folded_size == size && std::equal(source, source + size, folded))
                continue;
            const std::string fold = utf8(folded, folded_size), character = utf8(source, size);
            if (!same_tokens(character, fold))
                hazards.stand_ins.emplace_back(fold, character);
        }
    }
    hazards.known = true;
    return hazards;
}

bool index_is_ours(sqlite3 *db)
{
    sqlite3_stmt *stmt = nullptr;
    bool ours = false;
    if (sqlite3_prepare_v2(db, "SELECT sql FROM sqlite_master WHERE name = 'notes_fts'", -1, &stmt,
                           nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW) {
        const std::string sql =
            without_space(std::string(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)),
                                      std::size_t(sqlite3_column_bytes(stmt, 0))));
        const auto &own = own_indexes();
        ours = std::find(own.begin(), own.end(), sql) != own.end();
    }
    sqlite3_finalize(stmt);
    return ours;
}

// A key token whose text a link may spell in more ways than this is left out
// of the match expression.
constexpr std::size_t MAX_SPELLINGS = 64;

int utf8_length(char lead)
{
    const auto byte = static_cast<unsigned char>(lead);
    return byte < 0x80 ? 1 : byte >= 0xf0 ? 4 : byte >= 0xe0 ? 3 : byte >= 0xc0 ? 2 : 1;
}

// The text as one phrase of a match expression: in double quotes, each of
// its own doubled, so that no character of it is read as syntax.
QString quoted_phrase(const std::string &text)
{
    QString phrase = QString::fromStdString(text);
    phrase.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + phrase + QLatin1Char('"');
}

// A body-column phrase of the text.
QString body_phrase(const std::string &text)
{
    return QStringLiteral("body : ") + quoted_phrase(text);
}

// Matches read to estimate how many bodies hold a token.
constexpr int FREQUENCY_SAMPLE = 64;

// About how many bodies hold the token: counted when few do, else estimated
// from how far into the ids its first matches reach. Only the first matches
// are read, so a word in most notes costs what a rare one costs. Negative
// when the index cannot be asked.
double body_frequency(sqlite3 *db, const std::string &token, sqlite3_int64 last_id)
{
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT rowid FROM notes_fts WHERE notes_fts MATCH ? LIMIT ?", -1,
                           &stmt, nullptr) != SQLITE_OK) {
        sqlite3_finalize(stmt);
        return -1;
    }
    const std::string expression = body_phrase(token).toStdString();
    sqlite3_bind_text(stmt, 1, expression.data(), int(expression.size()), SQLITE_STATIC);
    sqlite3_bind_int(stmt, 2, FREQUENCY_SAMPLE);
    int found = 0;
    sqlite3_int64 reached = 0;
    int status;
    while ((status = sqlite3_step(stmt)) == SQLITE_ROW) {
        ++found;
        reached = sqlite3_column_int64(stmt, 0);
    }
    sqlite3_finalize(stmt);
    if (status != SQLITE_DONE)
        return -1;
    if (found < FREQUENCY_SAMPLE || reached <= 0)
        return found;
    return double(FREQUENCY_SAMPLE) * double(std::max(last_id, reached)) / double(reached);
}

// A token this many times as frequent as the rarest one is left out of the
// match expression unless it is needed for a pair of neighbours.
constexpr double COMMON_FACTOR = 4;

// The key's tokens worth naming in the match expression, as runs of
// neighbours [first, last]. A phrase of the whole key would make the index
// read the list of every token, and a title word may be in most notes; the
// rarer tokens alone cost far less. The cheapest pair of neighbours is always
// kept: two words side by side narrow far more than either alone (a long note
// holds most words). Every linking body matches each run as it matches the
// whole key. All tokens, as one run, when the index cannot be asked.
std::vector<std::pair<std::size_t, std::size_t>> rare_runs(sqlite3 *db,
                                                           const std::vector<Token> &tokens,
                                                           sqlite3_int64 last_id,
                                                           WordFrequencies *kept_estimates)
{
    const std::vector<std::pair<std::size_t, std::size_t>> all{{0, tokens.size() - 1}};
    if (tokens.size() < 2)
        return all;
    std::vector<double> frequency;
    for (const Token &token : tokens) {
        double estimate = -1;
        for (std::size_t before = 0; before < frequency.size() && estimate < 0; ++before)
            if (tokens[before].text == token.text)
                estimate = frequency[before];
        if (estimate < 0 && kept_estimates)
            estimate = kept_estimates->find(token.text, last_id).value_or(-1);
        if (estimate < 0) {
            estimate = body_frequency(db, token.text, last_id);
            if (estimate < 0)
                return all;
            if (kept_estimates)
                kept_estimates->keep(token.text, last_id, estimate);
        }
        frequency.push_back(estimate);
    }
    const double rarest = *std::min_element(frequency.begin(), frequency.end());
    std::vector<bool> kept(tokens.size());
    for (std::size_t i = 0; i < tokens.size(); ++i)
        kept[i] = frequency[i] <= COMMON_FACTOR * rarest;
    std::size_t pair = 0;
    for (std::size_t i = 1; i + 1 < tokens.size(); ++i)
        if (frequency[i] + frequency[i + 1] < frequency[pair] + frequency[pair + 1])
            pair = i;
    kept[pair] = kept[pair + 1] = true;
    std::vector<std::pair<std::size_t, std::size_t>> runs;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        if (!kept[i])
            continue;
        if (!runs.empty() && runs.back().second + 1 == i)
            runs.back().second = i;
        else
            runs.emplace_back(i, i);
    }
    return runs;
}

// Whether the text gives exactly the tokens [first, last] of the key.
bool same_tokens_as(const Tokenizer &tokenizer, const std::string &text,
                    const std::vector<Token> &tokens, std::size_t first, std::size_t last)
{
    std::vector<Token> found;
    if (!tokenizer.tokens(text, found) || found.size() != last - first + 1)
        return false;
    for (std::size_t i = 0; i < found.size(); ++i)
        if (found[i].text != tokens[first + i].text)
            return false;
    return true;
}

// Estimates kept at most; beyond, they are all made again.
constexpr std::size_t KEPT_ESTIMATES = 4096;
// A library grown past this many times its highest id at an estimate has
// that estimate made again.
constexpr double ESTIMATE_GROWTH = 1.25;

} // namespace

std::optional<double> WordFrequencies::find(const std::string &token, long long last_id) const
{
    const auto found = _estimates.find(token);
    if (found == _estimates.end() ||
        double(last_id) > ESTIMATE_GROWTH * double(found->second.last_id))
        return std::nullopt;
    return found->second.bodies;
}

void WordFrequencies::keep(const std::string &token, long long last_id, double estimate)
{
    if (_estimates.size() >= KEPT_ESTIMATES)
        _estimates.clear();
    _estimates.insert_or_assign(token, Estimate{estimate, last_id});
}

bool case_fold_may_change(char32_t c)
{
    const USet *candidates = fold_candidates();
    return candidates == nullptr || uset_contains(candidates, UChar32(c));
}

std::optional<QString> link_match_expression(sqlite3 *db, const QString &key, qint64 highest_id,
                                             WordFrequencies *frequencies)
{
    // Invalid bytes in a body read as U+FFFD in the link text but as other
    // characters in the index; NUL would end the match expression early.
    if (key.contains(QChar(0)) || key.contains(QChar(0xfffd)) ||
        text::replace_lone_surrogates(key) != key)
        return std::nullopt;
    if (!index_is_ours(db))
        return std::nullopt;
    const Tokenizer tokenizer(db);
    if (!tokenizer.valid())
        return std::nullopt;
    static const Hazards hazards = find_hazards(tokenizer);
    if (!hazards.known)
        return std::nullopt;

    const std::string k = key.toStdString();
    std::vector<Token> tokens;
    if (!tokenizer.tokens(k, tokens))
        return std::nullopt;
    // Where a link text may hold another character than the key: at each byte,
    // the characters that may stand there and how much key text each replaces.
    struct StandIn {
        std::size_t size;
        const std::string *character;
    };
    std::vector<std::vector<StandIn>> stand_ins(k.size());
    for (const auto &[fold, character] : hazards.stand_ins)
        for (std::size_t at = k.find(fold); at != std::string::npos; at = k.find(fold, at + 1))
            stand_ins[at].push_back({fold.size(), &character});

    // No character of the key can be spelt otherwise in a link, so every
    // linking body holds the key's tokens side by side: one phrase narrows
    // far more than its words apart (a long note holds most words).
    if (tokens.empty())
        return std::nullopt;
    const std::vector<std::pair<std::size_t, std::size_t>> runs =
        rare_runs(db, tokens, highest_id, frequencies);
    if (std::all_of(stand_ins.begin(), stand_ins.end(),
                    [](const auto &at) { return at.empty(); })) {
        const QString whole = body_phrase(k);
        QStringList parts;
        for (const auto &[first, last] : runs) {
            const std::string run = k.substr(std::size_t(tokens[first].start),
                                             std::size_t(tokens[last].end - tokens[first].start));
            // A run that tokenizes otherwise alone could miss a linking body.
            if (!same_tokens_as(tokenizer, run, tokens, first, last))
                return whole;
            if (const QString part = body_phrase(run); !parts.contains(part))
                parts.append(part);
        }
        return parts.join(QStringLiteral(" AND "));
    }

    // Each run of key tokens gives one term: the text from the last ASCII
    // separator before it (or the start) to the character after it, in every
    // spelling a link text may have there. Those two ends put the tokenizer in
    // the same state as in the key, so one of these texts is in every linking
    // body. No value when the run has too many spellings or none usable.
    const auto run_term = [&](std::size_t first, std::size_t last) -> std::optional<QString> {
        std::size_t from = std::size_t(tokens[first].start);
        while (from > 0) {
            const auto c = static_cast<unsigned char>(k[from - 1]);
            if (c < 0x80 && hazards.separator[c])
                break;
            --from;
        }
        const std::size_t inner_from = from;
        if (from > 0)
            --from; // the separator itself
        const std::size_t inner_to = std::size_t(tokens[last].end);
        const std::size_t to =
            inner_to < k.size() ? inner_to + std::size_t(utf8_length(k[inner_to])) : inner_to;
        // A stand-in reaching the separator or the character after the run
        // could change the tokenizer's state there.
        bool bounded = true;
        for (std::size_t at = from; at < to && bounded; ++at)
            for (const StandIn &stand_in : stand_ins[at])
                bounded = bounded && at >= inner_from && at + stand_in.size <= inner_to;
        for (std::size_t at = 0; at < from && bounded; ++at)
            for (const StandIn &stand_in : stand_ins[at])
                bounded = bounded && at + stand_in.size <= from;
        if (!bounded)
            return std::nullopt;
        std::vector<std::string> spellings;
        const std::function<void(std::size_t, const std::string &)> spell =
            [&](std::size_t at, const std::string &text) {
                if (spellings.size() > MAX_SPELLINGS)
                    return;
                if (at >= inner_to) {
                    spellings.push_back(text + k.substr(inner_to, to - inner_to));
                    return;
                }
                const std::size_t next = at + std::size_t(utf8_length(k[at]));
                spell(next, text + k.substr(at, next - at));
                for (const StandIn &stand_in : stand_ins[at])
                    spell(at + stand_in.size, text + *stand_in.character);
            };
        spell(inner_from, k.substr(from, inner_from - from));
        if (spellings.size() > MAX_SPELLINGS)
            return std::nullopt;
        QStringList phrases;
        std::vector<Token> found;
        for (const std::string &spelling : spellings) {
            // A spelling without tokens would match nothing, not everything.
            if (!tokenizer.tokens(spelling, found) || found.empty())
                return std::nullopt;
            phrases.append(quoted_phrase(spelling));
        }
        phrases.removeDuplicates();
        return phrases.size() == 1 ? QStringLiteral("body : ") + phrases.first()
                                   : QStringLiteral("body : (") +
                                         phrases.join(QStringLiteral(" OR ")) + QLatin1Char(')');
    };
    QStringList terms;
    const auto add = [&terms](const std::optional<QString> &term) {
        if (term && !terms.contains(*term))
            terms.append(*term);
    };
    for (const auto &[first, last] : runs) {
        if (const std::optional<QString> term = run_term(first, last)) {
            add(term);
            continue;
        }
        // Token by token, as far as each can be spelt.
        for (std::size_t i = first; i <= last; ++i)
            add(run_term(i, i));
    }
    if (terms.isEmpty())
        return std::nullopt;
    return terms.join(QStringLiteral(" AND "));
}

} // namespace store_detail
