// The rings and the sleeping word. A reader bisects the kept changes and
// then checks that the writer has not lapped it meanwhile (the spare slots
// leave it that long), reading again if it has. The word readers sleep on
// is a futex, so that the writer may be in another process.
#include "platform/linux/level_history.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>

namespace platform {

namespace {

using Word = std::atomic_ref<uint64_t>;
using Word32 = std::atomic_ref<uint32_t>;
static_assert(Word::is_always_lock_free && Word32::is_always_lock_free,
              "other processes share the words");

constexpr int64_t kNsPerS = 1'000'000'000;

int64_t moment(uint64_t entry) {
    return int64_t(entry >> 2);
}
int level_of(uint64_t entry) {
    return int(entry & 3);
}

}  // namespace

bool LevelRing::note(int64_t t_ns, int level) const {
    const uint64_t n = Word(*count_).load(std::memory_order_relaxed);
    if (n > 0) {
        const uint64_t last = Word(entries_[(n - 1) % slots_]).load(std::memory_order_relaxed);
        if (level_of(last) == level) return false;
        t_ns = std::max(t_ns, moment(last));
    }
    Word(entries_[n % slots_])
        .store(uint64_t(std::max<int64_t>(t_ns, 0)) << 2 | uint64_t(level & 3),
               std::memory_order_relaxed);
    Word(*count_).store(n + 1, std::memory_order_release);
    return true;
}

void LevelRing::clear() const {
    Word(*count_).store(0, std::memory_order_release);
}

int LevelRing::now() const {
    const uint64_t n = Word(*count_).load(std::memory_order_acquire);
    if (n == 0) return -1;
    return level_of(Word(entries_[(n - 1) % slots_]).load(std::memory_order_relaxed));
}

uint64_t LevelRing::entry(uint64_t i) const {
    // Acquire loads keep a later check of the count after them.
    return Word(entries_[i % slots_]).load(std::memory_order_acquire);
}

uint64_t LevelRing::first_after(int64_t t_ns, uint64_t lo, uint64_t hi) const {
    while (lo < hi) {
        const uint64_t mid = lo + (hi - lo) / 2;
        if (moment(entry(mid)) <= t_ns)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

int LevelRing::at(int64_t t_ns, bool* known) const {
    for (;;) {
        const uint64_t n = Word(*count_).load(std::memory_order_acquire);
        if (known) *known = true;
        if (n == 0) return -1;
        const uint64_t first = n > size_ ? n - size_ : 0;
        const uint64_t lo = first_after(t_ns, first, n);
        int level;
        if (lo > first) {
            level = level_of(entry(lo - 1));
        } else if (first == 0) {
            level = level_of(entry(0));
        } else {
            // The level before the oldest change kept is lost; for a line of
            // two levels it is the other one.
            level = level_of(entry(first)) ^ 1;
            if (known) *known = false;
        }
        if (Word(*count_).load(std::memory_order_relaxed) < n + (slots_ - size_)) return level;
    }
}

int64_t LevelRing::next_change(int64_t t_ns) const {
    for (;;) {
        const uint64_t n = Word(*count_).load(std::memory_order_acquire);
        if (n < 2) return INT64_MAX;
        // The first note is a level, not a change.
        const uint64_t lo = first_after(t_ns, std::max<uint64_t>(n > size_ ? n - size_ : 0, 1), n);
        const int64_t found = lo < n ? moment(entry(lo)) : INT64_MAX;
        if (Word(*count_).load(std::memory_order_relaxed) < n + (slots_ - size_)) return found;
    }
}

uint32_t ChangeSignal::seen() const {
    return Word32(*sequence_).load(std::memory_order_acquire);
}

void ChangeSignal::bump() const {
    Word32(*sequence_).fetch_add(1, std::memory_order_seq_cst);
    if (Word32(*sleepers_).load(std::memory_order_seq_cst) == 0) return;
    syscall(SYS_futex, sequence_, shared_ ? FUTEX_WAKE : FUTEX_WAKE_PRIVATE, INT32_MAX, nullptr,
            nullptr, 0);
}

void ChangeSignal::sleep(uint32_t seen, int64_t until_ns) const {
    Word32(*sleepers_).fetch_add(1, std::memory_order_seq_cst);
    // The bitset form takes an absolute moment on the monotonic clock.
    const timespec until{static_cast<time_t>(until_ns / kNsPerS),
                         static_cast<long>(until_ns % kNsPerS)};
    if (Word32(*sequence_).load(std::memory_order_seq_cst) == seen)
        syscall(SYS_futex, sequence_, shared_ ? FUTEX_WAIT_BITSET : FUTEX_WAIT_BITSET_PRIVATE, seen,
                &until, nullptr, FUTEX_BITSET_MATCH_ANY);
    Word32(*sleepers_).fetch_sub(1, std::memory_order_seq_cst);
}

}  // namespace platform
