// Ways to type the function keys that desktops and terminals keep for
// themselves: Ctrl-] and then one key stands for a function key.
//
//   Ctrl-] 1 .. 9, 0, -, =      F1 .. F10, F11, F12
//   Ctrl-] s, c or a, then one of those keys
//                               Shift-, Ctrl- or Alt- and that function key
//   Ctrl-] Ctrl-]               Ctrl-] itself
//
// s, c and a count in either case and on the Cyrillic layout too (ы, с, ф
// on the same keys). Any other key after Ctrl-] cancels it and is dropped;
// so does a pause of two seconds. Sits between the key decoder and the
// keyboard buffer and owns the state of a sequence begun with Ctrl-].
#pragma once

#include <cstdint>
#include <optional>

namespace platform {

class KeyPrefix {
  public:
    static constexpr uint16_t kPrefix = 0x1B1D;  // Ctrl-]: the ] key, code 1Dh
    static constexpr int64_t kTimeoutNs = 2'000'000'000;

    // Takes a decoded key that arrived at now_ns (a monotonic clock) and
    // gives the key for the keyboard buffer, or nothing while a sequence is
    // under way or when it was cancelled.
    std::optional<uint16_t> take(uint16_t key, int64_t now_ns);

  private:
    enum class Step : uint8_t { kNone, kPrefix, kModifier };

    Step step_ = Step::kNone;
    uint8_t modifier_ = 0;  // 0 none, 1 Shift, 2 Ctrl, 3 Alt
    int64_t last_ns_ = 0;   // when the sequence's latest key came
};

}  // namespace platform
