// What the benchmarks read of the machine they run on: the CPU time the
// process has used, and how much of the processors' time the host gave to
// other guests, so that a bad figure can be read in that light; and the
// character error measure the receive benches share.
#pragma once

#include <sys/resource.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace bench {

inline int64_t cpu_us() {
    rusage u;
    getrusage(RUSAGE_SELF, &u);
    auto us = [](const timeval& t) { return int64_t{t.tv_sec} * 1'000'000 + t.tv_usec; };
    return us(u.ru_utime) + us(u.ru_stime);
}

// Clock ticks of all processors since boot: the total and the part the
// hypervisor gave to other guests. Zero when /proc/stat cannot be read.
struct Steal {
    long long total = 0, stolen = 0;
};

inline Steal steal_now() {
    Steal s;
    std::FILE* f = std::fopen("/proc/stat", "r");
    if (!f) return s;
    long long v[8];
    if (std::fscanf(f, "cpu %lld %lld %lld %lld %lld %lld %lld %lld", &v[0], &v[1], &v[2], &v[3],
                    &v[4], &v[5], &v[6], &v[7]) == 8) {
        for (long long x : v) s.total += x;
        s.stolen = v[7];
    }
    std::fclose(f);
    return s;
}

// The edit distance (insertions, deletions, substitutions) between the
// text sent and the text copied.
inline size_t edit_distance(const std::string& a, const std::string& b) {
    std::vector<size_t> row(b.size() + 1), next(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        next[0] = i;
        for (size_t j = 1; j <= b.size(); ++j)
            next[j] = std::min({row[j] + 1, next[j - 1] + 1, row[j - 1] + (a[i - 1] != b[j - 1])});
        std::swap(row, next);
    }
    return row[b.size()];
}

inline const char* verdict(bool ok) {
    return ok ? "ok" : "MISSED";
}

}  // namespace bench
