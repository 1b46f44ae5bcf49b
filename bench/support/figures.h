#pragma once

// The one way benchmarks reduce and print their samples, so that figures of
// different benchmarks compare: nearest-rank percentiles, lines a script reads
//   figure <name> <notes> p50=<ms> p95=<ms> max=<ms> [...]
//   figure <name> <notes> <key>=<value> ...
//   figure peak_rss <notes> mb=<MB>
// <notes> is the size the figure was taken at: notes in the library, or the
// lines, words or tags worked on.

#include <sys/resource.h>

#include <QElapsedTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <vector>

namespace bench {

// The nearest-rank percentile: the smallest sample that at least `q` of the
// samples do not exceed. 0 without samples.
inline double percentile(std::vector<double> samples, double q)
{
    if (samples.empty())
        return 0;
    std::sort(samples.begin(), samples.end());
    const auto rank = size_t(std::ceil(q * double(samples.size())));
    return samples[std::clamp<size_t>(rank, 1, samples.size()) - 1];
}

inline double elapsed_ms(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

// `extra` is appended to the line as it is (a goal met or missed, a note on
// what the figure leaves out); the first four fields never change.
inline void print_figure(const char *name, long long notes, const std::vector<double> &samples,
                         const char *extra = nullptr)
{
    std::printf("figure %s %lld p50=%.3f p95=%.3f max=%.3f", name, notes, percentile(samples, 0.5),
                percentile(samples, 0.95), percentile(samples, 1.0));
    if (extra)
        std::printf(" %s", extra);
    std::printf("\n");
    std::fflush(stdout);
}

// One value of a figure that is not a set of samples.
struct Field {
    const char *key;
    double value;
};

// A figure of named values; whole numbers are printed without decimals,
// others with three. `extra` as for print_figure.
inline void print_fields(const char *name, long long notes, std::initializer_list<Field> fields,
                         const char *extra = nullptr)
{
    std::printf("figure %s %lld", name, notes);
    for (const Field &field : fields) {
        if (field.value == std::floor(field.value) && std::fabs(field.value) < 1e15)
            std::printf(" %s=%lld", field.key, static_cast<long long>(field.value));
        else
            std::printf(" %s=%.3f", field.key, field.value);
    }
    if (extra)
        std::printf(" %s", extra);
    std::printf("\n");
    std::fflush(stdout);
}

// This process's own peak resident memory so far. The kernel's VmHWM counts
// this program image alone; getrusage's maximum carries over the parent's
// memory at the fork that started the process, however much more it was.
inline double peak_rss_mb()
{
    if (FILE *status = std::fopen("/proc/self/status", "r")) {
        char line[256];
        long kilobytes = -1;
        while (kilobytes < 0 && std::fgets(line, sizeof line, status))
            if (std::sscanf(line, "VmHWM: %ld kB", &kilobytes) != 1)
                kilobytes = -1;
        std::fclose(status);
        if (kilobytes >= 0)
            return double(kilobytes) / 1024.0;
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

inline void print_peak_rss(long long notes, double mb)
{
    std::printf("figure peak_rss %lld mb=%.0f\n", notes, mb);
    std::fflush(stdout);
}

} // namespace bench
