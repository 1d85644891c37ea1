// Time-stamped histories of an input line's level, so that the station may
// read the level of a moment after that moment has passed: the changes of
// the level, each with its monotonic moment, in a ring of plain words that
// may lie in memory shared between processes, and a word that readers
// sleep on until a change is noted. One thread (or process) notes changes,
// any number read, with atomics only.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace platform {

// A view of a ring of changes held elsewhere: `count` counts the changes
// ever noted, and entry n % slots holds change n as moment * 4 + level
// (levels 0..3, moments from 0 to 2^61). Of the slots, `size` are answered
// from; the rest let a reader finish while more changes are noted. The
// words must be zero (an empty ring) before the first note.
class LevelRing {
  public:
    LevelRing(uint64_t* count, uint64_t* entries, size_t size, size_t slots)
        : count_(count), entries_(entries), size_(size), slots_(slots) {}

    // Notes that the level is `level` from t_ns on; the first note is the
    // level at the start, later ones are kept only when the level changes
    // (and a moment before the last change's counts as that moment). Returns
    // whether a change was kept.
    bool note(int64_t t_ns, int level) const;
    // Forgets every change, for a new writer; no reader may use the ring
    // meanwhile.
    void clear() const;
    // The level noted last; -1 before the first note.
    int now() const;
    // The level at moment t_ns: the first noted level for moments before
    // it, -1 before the first note. *known (if given) becomes false when
    // t_ns lies before the oldest change kept, where the answer is the
    // level before that change, a guess.
    int at(int64_t t_ns, bool* known = nullptr) const;
    // The moment of the first change after t_ns (not the first note);
    // INT64_MAX when none has been noted yet.
    int64_t next_change(int64_t t_ns) const;

  private:
    // Entry i (counted from the first ever noted), loaded with acquire.
    uint64_t entry(uint64_t i) const;
    // The first of the entries lo..hi-1 whose moment is after t_ns (hi for
    // none), by bisection: the moments only grow.
    uint64_t first_after(int64_t t_ns, uint64_t lo, uint64_t hi) const;
    uint64_t* count_;    // the changes ever noted
    uint64_t* entries_;  // the ring: moment * 4 + level, one word each
    size_t size_;        // how many of the latest changes are answered from
    size_t slots_;       // the ring's length; the rest let a reader finish
};

// A word in (possibly shared) memory that readers sleep on until a writer
// bumps it, with a count of the sleepers so that a bump with none costs no
// system call. Both words must be zero to begin with.
class ChangeSignal {
  public:
    ChangeSignal(uint32_t* sequence, uint32_t* sleepers, bool shared)
        : sequence_(sequence), sleepers_(sleepers), shared_(shared) {}
    // The count of bumps so far, to pass to sleep.
    uint32_t seen() const;
    // Wakes every sleeper.
    void bump() const;
    // Sleeps until a bump after `seen` or until monotonic moment until_ns,
    // whichever is first (a signal may end it early too).
    void sleep(uint32_t seen, int64_t until_ns) const;

  private:
    uint32_t* sequence_;
    uint32_t* sleepers_;
    bool shared_;  // other processes use the words too
};

// The last changes of one input line in this process, as the serial port's
// sampler and the sound card's capture thread note them; one thread notes,
// any number read.
class LevelHistory {
  public:
    static constexpr size_t kSize = 4096;

    // As LevelRing::note.
    bool note(int64_t t_ns, int level) { return ring().note(t_ns, level); }
    // The level noted last; 0 before the first note.
    int now() const { return level_or_0(ring().now()); }
    // The level at moment t, as LevelRing::at, but 0 before the first note.
    int at(int64_t t_ns, bool* known = nullptr) const { return level_or_0(ring().at(t_ns, known)); }
    // As LevelRing::next_change.
    int64_t next_change(int64_t t_ns) const { return ring().next_change(t_ns); }

  private:
    static constexpr size_t kSlots = kSize + 64;
    static int level_or_0(int level) { return level < 0 ? 0 : level; }
    LevelRing ring() const { return LevelRing(&count_, entries_.data(), kSize, kSlots); }
    alignas(8) mutable std::array<uint64_t, kSlots> entries_{};
    alignas(8) mutable uint64_t count_ = 0;
};

}  // namespace platform
