#include "history/unifieddiff.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

namespace {

// One line kept by both sides: `from` and `to` are its 0-based line indexes.
struct LineMatch {
    qsizetype from = 0;
    qsizetype to = 0;
};

// Every text becomes a small integer so that comparing two lines is one
// integer comparison, whatever the lines' lengths.
struct Sequences {
    std::vector<int> a;
    std::vector<int> b;
    int distinct = 0;
};

using Lines = QList<QStringView>;

Lines views_of(const QStringList &lines)
{
    Lines views;
    views.reserve(lines.size());
    for (const QString &line : lines)
        views.append(line);
    return views;
}

Sequences intern(const Lines &from, const Lines &to)
{
    QHash<QStringView, int> ids;
    ids.reserve(from.size() + to.size());
    auto id_of = [&ids](QStringView line) {
        auto it = ids.constFind(line);
        if (it != ids.cend())
            return it.value();
        const int id = int(ids.size());
        ids.insert(line, id);
        return id;
    };
    Sequences s;
    s.a.reserve(from.size());
    s.b.reserve(to.size());
    for (const QStringView line : from)
        s.a.push_back(id_of(line));
    for (const QStringView line : to)
        s.b.push_back(id_of(line));
    s.distinct = int(ids.size());
    return s;
}

// Finds the matches of a[a0, a1) and b[b0, b1). A minimal comparison is tried
// first while it stays within a work budget shared by the whole run; past it,
// lines that occur exactly once on each side split the region, and a region
// with no such line is taken as replaced entirely. The result is always a
// valid pairing, only possibly not the smallest diff.
class Matcher {
public:
    Matcher(const std::vector<int> &a, const std::vector<int> &b, int distinct,
            QList<LineMatch> &out)
        : _a(a), _b(b), _out(out), _seen(std::size_t(distinct), 0)
    {
    }

    void run() { compare(0, qsizetype(_a.size()), 0, qsizetype(_b.size()), 0); }

private:
    void compare(qsizetype a0, qsizetype a1, qsizetype b0, qsizetype b1, int depth)
    {
        while (a0 < a1 && b0 < b1 && _a[a0] == _b[b0])
            _out.append({a0++, b0++});
        qsizetype suffix = 0;
        while (a0 < a1 - suffix && b0 < b1 - suffix && _a[a1 - suffix - 1] == _b[b1 - suffix - 1])
            ++suffix;
        a1 -= suffix;
        b1 -= suffix;

        if (a0 < a1 && b0 < b1 && !myers(a0, a1, b0, b1) && depth < MAX_DEPTH)
            split_at_unique_lines(a0, a1, b0, b1, depth);

        for (qsizetype i = 0; i < suffix; ++i)
            _out.append({a1 + i, b1 + i});
    }

    // Myers' greedy shortest edit script. Keeps the furthest-reaching x of
    // every diagonal per step to walk the path back; the memory this takes
    // is bounded by the work, hence by the budget.
    bool myers(qsizetype a0, qsizetype a1, qsizetype b0, qsizetype b1)
    {
        const qsizetype n = a1 - a0;
        const qsizetype m = b1 - b0;
        const qsizetype fewest_edits = n + m - 2 * shared_lines(a0, a1, b0, b1);
        // Step d alone costs 2d + 1, so reaching d costs (d + 1)^2.
        if ((fewest_edits + 1) * (fewest_edits + 1) > _budget)
            return false;
        // Steps beyond the budget's reach are never taken: the diagonals need
        // room for the steps up to there only.
        const qsizetype max_d = std::min(n + m, qsizetype(std::sqrt(double(_budget))));
        std::vector<qsizetype> v(2 * max_d + 3, 0);
        const qsizetype offset = max_d + 1;
        // Row d holds the d + 1 furthest x of step d and starts at d (d + 1) / 2.
        std::vector<qsizetype> trace;

        for (qsizetype d = 0; d <= max_d; ++d) {
            _budget -= 2 * d + 1;
            if (_budget < 0)
                return false;
            const qsizetype row = qsizetype(trace.size());
            trace.resize(std::size_t(row + d + 1));
            for (qsizetype k = -d; k <= d; k += 2) {
                qsizetype x;
                if (k == -d || (k != d && v[offset + k - 1] < v[offset + k + 1]))
                    x = v[offset + k + 1];
                else
                    x = v[offset + k - 1] + 1;
                qsizetype y = x - k;
                const qsizetype start = x;
                while (x < n && y < m && _a[a0 + x] == _b[b0 + y]) {
                    ++x;
                    ++y;
                }
                _budget -= x - start;
                v[offset + k] = x;
                trace[std::size_t(row + (k + d) / 2)] = x;
                if (x >= n && y >= m) {
                    walk_back(trace, d, a0, b0, n, m);
                    return true;
                }
            }
        }
        return false; // the budget ran out
    }

    void walk_back(const std::vector<qsizetype> &trace, qsizetype steps, qsizetype a0, qsizetype b0,
                   qsizetype n, qsizetype m)
    {
        std::vector<LineMatch> reversed;
        qsizetype x = n;
        qsizetype y = m;
        for (qsizetype d = steps; d > 0; --d) {
            const qsizetype prev_row = (d - 1) * d / 2;
            auto prev_x = [&trace, prev_row, d](qsizetype k) {
                return trace[std::size_t(prev_row + (k + d - 1) / 2)];
            };
            const qsizetype k = x - y;
            const bool down = k == -d || (k != d && prev_x(k - 1) < prev_x(k + 1));
            const qsizetype prev_k = down ? k + 1 : k - 1;
            const qsizetype px = prev_x(prev_k);
            const qsizetype py = px - prev_k;
            const qsizetype snake_x = down ? px : px + 1;
            while (x > snake_x) {
                --x;
                --y;
                reversed.push_back({a0 + x, b0 + y});
            }
            x = px;
            y = py;
        }
        while (x > 0) {
            --x;
            --y;
            reversed.push_back({a0 + x, b0 + y});
        }
        for (auto it = reversed.rbegin(); it != reversed.rend(); ++it)
            _out.append(*it);
    }

    // How many lines the two regions can have in common at most: per distinct
    // text, the smaller of its counts on the two sides.
    qsizetype shared_lines(qsizetype a0, qsizetype a1, qsizetype b0, qsizetype b1)
    {
        for (qsizetype i = a0; i < a1; ++i)
            ++_seen[std::size_t(_a[i])];
        qsizetype shared = 0;
        for (qsizetype j = b0; j < b1; ++j) {
            int &count = _seen[std::size_t(_b[j])];
            if (count > 0) {
                --count;
                ++shared;
            }
        }
        for (qsizetype i = a0; i < a1; ++i)
            _seen[std::size_t(_a[i])] = 0;
        return shared;
    }

    // Pairs the lines that occur once in each side's region, keeps the
    // longest run of such pairs that is in order on both sides, and compares
    // the gaps between them.
    void split_at_unique_lines(qsizetype a0, qsizetype a1, qsizetype b0, qsizetype b1, int depth)
    {
        struct Count {
            int in_a = 0;
            int in_b = 0;
            qsizetype at_a = 0;
            qsizetype at_b = 0;
        };
        std::unordered_map<int, Count> counts;
        counts.reserve(std::size_t(a1 - a0 + b1 - b0));
        for (qsizetype i = a0; i < a1; ++i) {
            Count &c = counts[_a[i]];
            ++c.in_a;
            c.at_a = i;
        }
        for (qsizetype j = b0; j < b1; ++j) {
            auto it = counts.find(_b[j]);
            if (it == counts.end())
                continue;
            ++it->second.in_b;
            it->second.at_b = j;
        }
        std::vector<LineMatch> candidates;
        for (qsizetype i = a0; i < a1; ++i) {
            const Count &c = counts[_a[i]];
            if (c.in_a == 1 && c.in_b == 1)
                candidates.push_back({i, c.at_b});
        }
        const std::vector<LineMatch> anchors = longest_increasing(candidates);
        if (anchors.empty())
            return;

        qsizetype i = a0;
        qsizetype j = b0;
        for (const LineMatch &anchor : anchors) {
            compare(i, anchor.from, j, anchor.to, depth + 1);
            _out.append(anchor);
            i = anchor.from + 1;
            j = anchor.to + 1;
        }
        compare(i, a1, j, b1, depth + 1);
    }

    // Candidates come in increasing `from` order; keeps the longest subsequence
    // whose `to` also increases (patience sorting, n log n).
    static std::vector<LineMatch> longest_increasing(const std::vector<LineMatch> &candidates)
    {
        std::vector<qsizetype> tails; // index into candidates of each pile's top
        std::vector<qsizetype> previous(candidates.size(), -1);
        for (qsizetype c = 0; c < qsizetype(candidates.size()); ++c) {
            auto pile = std::lower_bound(
                tails.begin(), tails.end(), candidates[c].to,
                [&candidates](qsizetype index, qsizetype to) { return candidates[index].to < to; });
            if (pile != tails.begin())
                previous[c] = *(pile - 1);
            if (pile == tails.end())
                tails.push_back(c);
            else
                *pile = c;
        }
        std::vector<LineMatch> result;
        for (qsizetype c = tails.empty() ? -1 : tails.back(); c >= 0; c = previous[c])
            result.push_back(candidates[c]);
        std::reverse(result.begin(), result.end());
        return result;
    }

    // Deep splitting only happens on pathological input; past this depth a
    // region is taken as replaced, which keeps the recursion shallow.
    static constexpr int MAX_DEPTH = 64;

    const std::vector<int> &_a;
    const std::vector<int> &_b;
    QList<LineMatch> &_out;
    std::vector<int> _seen; // per distinct text, scratch for shared_lines
    // Enough for a minimal comparison of any everyday note and of long texts
    // with scattered edits; shared by the whole run so that no input makes
    // the comparison slow.
    qint64 _budget = 1'000'000;
};

QString range_text(qsizetype start, qsizetype length)
{
    if (length == 1)
        return QString::number(start + 1);
    if (length == 0)
        return QString::number(start) + QStringLiteral(",0");
    return QString::number(start + 1) + u',' + QString::number(length);
}

// The lines the two lists keep in common, in increasing order on both sides.
// Minimal (fewest added plus removed lines) as long as that is cheap to find;
// for texts too different to afford it, a coarser but still exact pairing that
// keeps separate changes apart wherever lines occurring once on each side
// anchor them.
QList<LineMatch> match_lines(const Lines &from, const Lines &to)
{
    const Sequences s = intern(from, to);
    QList<LineMatch> matches;
    matches.reserve(std::min(from.size(), to.size()));
    Matcher(s.a, s.b, s.distinct, matches).run();
    return matches;
}

// One run of changed lines: from[a0, a1) became to[b0, b1).
struct Change {
    qsizetype a0, a1, b0, b1;
};

std::vector<Change> changes_between(const Lines &from, const Lines &to)
{
    std::vector<Change> changes;
    qsizetype i = 0;
    qsizetype j = 0;
    auto close_gap = [&](qsizetype next_i, qsizetype next_j) {
        if (next_i > i || next_j > j)
            changes.push_back({i, next_i, j, next_j});
        i = next_i + 1;
        j = next_j + 1;
    };
    for (const LineMatch &match : match_lines(from, to))
        close_gap(match.from, match.to);
    close_gap(from.size(), to.size());
    return changes;
}

// Writes the diff lines, each as its kind, a prefix and a text, to `put`; the
// same walk serves for counting, for a list of lines and for one joined text.
template <typename Put>
void write_diff(const Lines &from, const Lines &to, const std::vector<Change> &changes,
                const QString &from_label, const QString &to_label, qsizetype context, Put put)
{
    if (changes.empty())
        return;
    put(DiffLineKind::FromHeader, u"--- ", from_label);
    put(DiffLineKind::ToHeader, u"+++ ", to_label);

    const qsizetype n = from.size();
    std::size_t first = 0;
    while (first < changes.size()) {
        std::size_t last = first;
        while (last + 1 < changes.size() && changes[last + 1].a0 - changes[last].a1 <= 2 * context)
            ++last;
        const Change &head = changes[first];
        const Change &tail = changes[last];
        const qsizetype lead = std::min(context, head.a0);
        const qsizetype trail = std::min(context, n - tail.a1);
        const qsizetype a_start = head.a0 - lead;
        const qsizetype b_start = head.b0 - lead;
        const qsizetype a_length = tail.a1 + trail - a_start;
        const qsizetype b_length = tail.b1 + trail - b_start;
        put(DiffLineKind::HunkHeader, u"@@ -",
            range_text(a_start, a_length) + QStringLiteral(" +") + range_text(b_start, b_length) +
                QStringLiteral(" @@"));

        qsizetype unchanged = a_start;
        for (std::size_t c = first; c <= last; ++c) {
            for (; unchanged < changes[c].a0; ++unchanged)
                put(DiffLineKind::Unchanged, u" ", from.at(unchanged));
            for (qsizetype k = changes[c].a0; k < changes[c].a1; ++k)
                put(DiffLineKind::Removed, u"-", from.at(k));
            for (qsizetype k = changes[c].b0; k < changes[c].b1; ++k)
                put(DiffLineKind::Added, u"+", to.at(k));
            unchanged = changes[c].a1;
        }
        for (; unchanged < tail.a1 + trail; ++unchanged)
            put(DiffLineKind::Unchanged, u" ", from.at(unchanged));
        first = last + 1;
    }
}

} // namespace

QStringList unified_diff(const QStringList &from_lines, const QStringList &to_lines,
                         const QString &from_label, const QString &to_label, int context)
{
    const Lines from = views_of(from_lines);
    const Lines to = views_of(to_lines);
    const std::vector<Change> changes = changes_between(from, to);
    const qsizetype lines_around = std::max(context, 0);
    qsizetype count = 0;
    write_diff(from, to, changes, from_label, to_label, lines_around,
               [&count](DiffLineKind, QStringView, QStringView) { ++count; });
    QStringList out;
    out.reserve(count);
    write_diff(from, to, changes, from_label, to_label, lines_around,
               [&out](DiffLineKind, QStringView prefix, QStringView line) {
                   QString line_text;
                   line_text.reserve(prefix.size() + line.size());
                   line_text += prefix;
                   line_text += line;
                   out << std::move(line_text);
               });
    return out;
}

DiffText unified_diff_with_kinds(const QStringList &from, const QStringList &to,
                                 const QString &from_label, const QString &to_label, int context)
{
    return unified_diff_with_kinds(views_of(from), views_of(to), from_label, to_label, context);
}

DiffText unified_diff_with_kinds(const QList<QStringView> &from, const QList<QStringView> &to,
                                 const QString &from_label, const QString &to_label, int context)
{
    const std::vector<Change> changes = changes_between(from, to);
    const qsizetype lines_around = std::max(context, 0);
    qsizetype size = 0;
    qsizetype lines = 0;
    write_diff(from, to, changes, from_label, to_label, lines_around,
               [&size, &lines](DiffLineKind, QStringView prefix, QStringView line) {
                   size += prefix.size() + line.size() + 1;
                   ++lines;
               });
    DiffText out;
    out.text.reserve(size);
    out.kinds.reserve(lines);
    write_diff(from, to, changes, from_label, to_label, lines_around,
               [&out](DiffLineKind kind, QStringView prefix, QStringView line) {
                   if (!out.text.isEmpty())
                       out.text += u'\n';
                   out.text += prefix;
                   out.text += line;
                   out.kinds.append(kind);
               });
    return out;
}

QString unified_diff_text(const QStringList &from, const QStringList &to, const QString &from_label,
                          const QString &to_label, int context)
{
    return unified_diff_with_kinds(from, to, from_label, to_label, context).text;
}
