// Spell checker figures for each shipped word list: construction time and
// peak memory beside the bare decompression of the same file, `unknown` over
// a 50 000-word text, `suggestions` for 12- and 20-character words, and `add`
// on the largest list.

#include "editing/spellcheck.h"
#include "editing/spellengine.h"
#include "editing/spellwordlist.h"

#include "support/figures.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

double median_ms(int runs, const std::function<void()> &work)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    return bench::percentile(times, 0.5);
}

// Resident memory in kB from /proc/self/status ("VmRSS" or the peak "VmHWM").
long status_kb(const char *field)
{
    QFile file(QStringLiteral("/proc/self/status"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : file.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qsizetype(qstrlen(field)) + 1).trimmed().split(' ').first().toLong();
    return -1;
}

void reset_peak()
{
    malloc_trim(0);
    QFile file(QStringLiteral("/proc/self/clear_refs"));
    if (file.open(QIODevice::WriteOnly))
        file.write("5");
}

struct Figures {
    QString code;
    std::size_t words = 0, alphabet = 0;
    double inflate = 0, first = 0, construct = 0, peak_mb = 0, unknown = 0, s12 = 0, s20 = 0;
};

// A 50 000-word text: mostly common words, some rarer ones, a few capitals and typos.
QStringList sample_text(const spell::WordCounts &counts, std::mt19937 &random)
{
    std::vector<std::pair<std::int64_t, std::string>> all;
    counts.for_each([&](std::string_view word, std::int64_t count) {
        all.emplace_back(count, std::string(word));
    });
    std::sort(all.begin(), all.end(),
              [](const auto &a, const auto &b) { return a.first > b.first; });
    const std::size_t common = std::min<std::size_t>(all.size(), 2000);
    QStringList words;
    words.reserve(50000);
    for (int i = 0; i < 50000; ++i) {
        const int kind = int(random() % 100);
        const auto &pick = kind < 80 ? all[random() % common] : all[random() % all.size()];
        QString word = QString::fromStdString(pick.second);
        if (kind % 10 == 0)
            word[0] = word[0].toUpper();
        if (kind >= 95 && word.size() > 2)
            std::swap(word[1], word[2]);
        words.append(word);
    }
    return words;
}

// A word of the given length one edit away from a known word, or letters of
// the list's alphabet when it holds no word that long.
QString misspelt_of_length(const spell::WordCounts &counts, qsizetype length, std::mt19937 &random)
{
    QString found;
    counts.for_each([&](std::string_view word, std::int64_t) {
        if (!found.isEmpty())
            return;
        const QString w = QString::fromUtf8(word.data(), qsizetype(word.size()));
        if (w.toUcs4().size() == length)
            found = w;
    });
    const std::vector<char32_t> &alphabet = counts.alphabet();
    if (found.isEmpty()) {
        std::u32string letters;
        for (qsizetype i = 0; i < length; ++i)
            letters.push_back(alphabet[random() % alphabet.size()]);
        return QString::fromStdU32String(letters);
    }
    std::u32string letters = found.toStdU32String();
    letters[std::size_t(length / 2)] = alphabet[random() % alphabet.size()];
    return QString::fromStdU32String(letters);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir home;
    std::mt19937 random(20261214);
    std::vector<Figures> rows;
    QString largest;
    std::size_t largest_words = 0;

    for (const QString &code : spell::languages()) {
        const QString path = spell::word_list_path(code);
        if (path.isEmpty()) {
            std::printf("# %s: no word list installed\n", qPrintable(code));
            continue;
        }
        Figures f;
        f.code = code;
        const QString personal = home.filePath(QStringLiteral("none/personal.txt"));
        // The first construction of a language, as the editor meets it.
        f.first = median_ms(1, [&] { OfflineSpellChecker checker(code, personal); });
        f.inflate = median_ms(5, [&] { spell::inflate_gzip_file(path); });
        f.construct = median_ms(5, [&] { OfflineSpellChecker checker(code, personal); });

        reset_peak();
        const long before = status_kb("VmRSS:");
        auto checker = std::make_unique<OfflineSpellChecker>(code, personal);
        f.peak_mb = double(status_kb("VmHWM:") - before) / 1024.0;

        const spell::WordCounts &counts = checker->engine().counts();
        f.words = counts.size();
        f.alphabet = counts.alphabet().size();
        const QStringList text = sample_text(counts, random);
        f.unknown = median_ms(5, [&] { checker->unknown(text); });
        const QString w12 = misspelt_of_length(counts, 12, random);
        const QString w20 = misspelt_of_length(counts, 20, random);
        f.s12 = median_ms(21, [&] { checker->suggestions(w12); });
        f.s20 = median_ms(21, [&] { checker->suggestions(w20); });
        rows.push_back(f);
        if (f.words > largest_words) {
            largest_words = f.words;
            largest = code;
        }
    }

    // Times in ms, medians of 5 runs; "first" is the language's first
    // construction, "ratio" that of creating to inflating the list.
    bool ok = true;
    for (const Figures &f : rows) {
        const double ratio = f.construct / f.inflate;
        const QByteArray name = "spell_" + f.code.toLatin1();
        bench::print_fields(name.constData(), static_cast<long long>(f.words),
                            {{"alphabet", double(f.alphabet)},
                             {"inflate_ms", f.inflate},
                             {"first_ms", f.first},
                             {"create_ms", f.construct},
                             {"ratio", ratio},
                             {"peak_mb", f.peak_mb},
                             {"unknown_ms", f.unknown},
                             {"suggest12_ms", f.s12},
                             {"suggest20_ms", f.s20}});
        const double limit = f.code == QLatin1String("en") ? 300 : 1000;
        ok = ok && f.construct <= limit && f.peak_mb <= 150 && ratio <= 4 && f.s12 <= 2 &&
             f.s20 <= 2 && f.unknown <= 50;
    }

    if (!largest.isEmpty()) {
        OfflineSpellChecker checker(largest, home.filePath(QStringLiteral("dict/personal.txt")));
        int n = 0;
        const double first = median_ms(1, [&] { checker.add(QStringLiteral("firstword")); });
        const double later = median_ms(
            101, [&] { checker.add(QStringLiteral("addedword") + QString::number(n++)); });
        // On the largest list; "later" is the median of 101, the file growing
        // to 102 lines.
        const QByteArray name = "spell_add_" + largest.toLatin1();
        bench::print_fields(name.constData(), static_cast<long long>(largest_words),
                            {{"first_ms", first}, {"later_ms", later}});
    }

    // The reason for the JSON reader: Qt's DOM reader on the same English text.
    const QString en = spell::word_list_path(QStringLiteral("en"));
    if (!en.isEmpty()) {
        const spell::BulkVector<char> json = spell::inflate_gzip_file(en);
        const QByteArray bytes(json.data(), qsizetype(json.size()));
        const double qt = median_ms(3, [&] {
            QJsonDocument doc = QJsonDocument::fromJson(bytes);
            const QVariantMap map = doc.object().toVariantMap();
            Q_UNUSED(map);
        });
        bench::print_fields("spell_qjsondocument_en", 0, {{"parse_and_map_ms", qt}});
    }
    std::printf("# goals (en create <= 300 ms, create <= 1000 ms, peak <= 150 MB, ratio <= 4, "
                "suggestions <= 2 ms, unknown <= 50 ms): %s\n",
                ok ? "met" : "NOT met");
    return 0;
}
