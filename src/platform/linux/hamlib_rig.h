// The real rig: a radio reached through Hamlib, over its CAT port or through
// a rigctld on the network. Hamlib's calls may block for a serial time-out,
// so all of them but the opening and the closing run on a thread of this
// back end, which keys and unkeys the radio as asked and reads its
// frequency once a second; the station's threads only leave requests. A
// radio that stops answering is unkeyed (as far as it still listens),
// reported in one line, and left alone. Owns the Hamlib handle, the thread
// and the two event descriptors that wake it and answer a release.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "platform/linux/ptt_line.h"
#include "platform/rig.h"

struct s_rig;

namespace platform {

class HamlibRig final : public Rig {
  public:
    // MODEL:DEVICE[:BAUD] (a Hamlib model number, the CAT port's device and
    // its speed) or rigctld[:HOST[:PORT]] (Hamlib's network model, default
    // localhost:4532). False with a message for anything else.
    static bool parse(const std::string& text, int* model, std::string* path, int* baud,
                      std::string* error);
    // Opens the rig, unkeys it and reads its frequency, then starts the
    // thread. Null with one line when the rig cannot be reached or does not
    // answer.
    static std::unique_ptr<HamlibRig> open(const std::string& option, std::string* error);
    HamlibRig(const HamlibRig&) = delete;
    HamlibRig& operator=(const HamlibRig&) = delete;
    // Stops the thread, unkeys the radio if it still answers and closes it;
    // then writes the message of a radio that stopped answering if it was
    // kept for after the screen.
    ~HamlibRig() override;

    void set_ptt(bool keyed) override;
    // Waits at most kReleaseWaitMs for the thread to have unkeyed the radio.
    void release() noexcept override;
    int64_t frequency_hz() const override { return frequency_.load(); }

    static constexpr int kReleaseWaitMs = 3000;
    static constexpr int kPollMs = 1000;  // between two readings of the frequency

  private:
    HamlibRig(s_rig* rig, std::string where, int64_t frequency, bool can_read_frequency, int wake,
              int done);
    // The thread: applies each change of the wanted keying, answers
    // releases, reads the frequency every kPollMs; on the first failed call
    // unkeys as far as it can, reports and ends.
    void run();
    // The radio failed with Hamlib error `code` in `what`.
    void lose(const char* what, int code);

    s_rig* const rig_;           // the open Hamlib handle
    const std::string where_;    // the device or rigctld's address, for messages
    const bool read_frequency_;  // the radio can tell its frequency
    const int wake_, done_;      // eventfds: wakes the thread; a release was done
    std::atomic<int64_t> frequency_;
    std::atomic<bool> wanted_{false};    // push-to-talk asked for
    std::atomic<bool> lost_{false};      // the radio stopped answering
    std::atomic<bool> stop_{false};      // the thread is to end
    std::atomic<uint64_t> releases_{0};  // releases asked for
    std::atomic<uint64_t> released_{0};  // releases done
    std::string held_message_;           // written by the destructor (set by the thread)
    std::thread thread_;
};

// A rig as the push-to-talk of a sound-card station.
class RigPtt final : public Ptt {
  public:
    explicit RigPtt(Rig& rig) : rig_(rig) {}
    void set(bool keyed) override {
        keyed_.store(keyed);
        rig_.set_ptt(keyed);
    }
    bool keyed() const override { return keyed_.load(); }
    void release() noexcept override {
        keyed_.store(false);
        rig_.release();
    }

  private:
    Rig& rig_;
    std::atomic<bool> keyed_{false};
};

}  // namespace platform
