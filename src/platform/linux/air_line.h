// The shared air: a real-time line that stations on one machine join by
// name, in place of a serial port and a radio. What a station keys (the DTR
// level while RTS is on) is what every other station reads on CTS at the
// moment of its read; while nobody keys, the line is at mark, as an idle
// carrier would hold it. The line is a POSIX shared memory object with one
// slot per station, read and written with lock-free atomics only, so that
// a read costs no system call and release_all is safe in a signal handler.
// Each slot keeps the station's last keying changes with their moments, so
// that a station may read the line as it was at a moment already past.
// Owns the mapping of the line, this station's slot and generation, and
// what it last learnt about whether the other stations' processes live.
#pragma once

#include <array>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/port.h"
#include "platform/timing.h"

namespace platform {

class AirPort final : public Port, public InputHistory {
  public:
    static constexpr int kMaxStations = 8;
    static constexpr size_t kMaxNameLength = 32;

    // 1 to kMaxNameLength letters, digits, '-' and '_'.
    static bool valid_name(const std::string& name);
    // The name of the line's shared memory object, for shm_open.
    static std::string object_name(const std::string& name);

    // Joins the line, making it when no station is on it: frees the slots
    // of stations whose process has ended and takes a free one, not keying.
    // A line this call makes has mode 0600. Null with a one-line message
    // when the name is not valid, the object cannot be used, belongs to
    // another user or can be written by other users, or every slot is taken.
    static std::unique_ptr<AirPort> join(const std::string& name, std::string* error);

    AirPort(const AirPort&) = delete;
    AirPort& operator=(const AirPort&) = delete;
    // Leaves the line (if a signal has not made it leave already).
    ~AirPort() override;

    // The air has no speed or framing to set: does nothing.
    void bios_init(int, uint8_t) override {}
    // Every port's control register keys the one line: RTS on sends the DTR
    // level (on is mark), RTS off sends nothing.
    void write(uint16_t address, uint8_t value) override;
    // As write, noting the change at monotonic moment t_ns (t_ns < 0: now),
    // which must not lie before the station's previous change.
    void write_at(uint16_t address, uint8_t value, int64_t t_ns) override;
    // Every port's status register: kCts unless another station keys space
    // now; the other status bits read 0. Any other address reads 0xFF.
    uint8_t read(uint16_t address) override;
    // As read, as the line was at monotonic moment t_ns (t_ns < 0: now).
    uint8_t read_at(uint16_t address, int64_t t_ns) override;
    // The other stations' keying changes; history is this.
    InputHistory* history() override { return this; }
    int64_t next_change(int64_t t_ns) override;
    void wait_change(int64_t t_ns, int64_t until_ns) override;
    int64_t settle_ns() override;
    bool keeps(int64_t t_ns) override;
    // Atomic stores and a wake of the stations waiting for a change: this
    // station keys nothing from now on.
    void release_all() noexcept override;
    // Unkeys and frees the slot; the last station to leave removes the
    // line. Once only; safe in a signal handler, so that a station ended by
    // SIGTERM, SIGINT or SIGHUP leaves no line behind.
    void leave() noexcept override;

    // What the other stations key now: -1 when none does, 0 when one keys
    // space (space wins over mark, as two carriers garble each other), else
    // 1. The station's own keying is not part of it.
    int others_level();
    // The same at monotonic moment t_ns, from what each station noted.
    int others_level_at(int64_t t_ns);

    struct Line;  // the layout of the shared memory object

  private:
    // Notes this station's keying (0 nothing, 1 space, 2 mark) from t_ns on
    // and wakes the stations waiting for a change.
    void key(uint64_t keyed, int64_t t_ns) noexcept;

    // Takes over the joined line: its object name, descriptor, mapping, and
    // the slot taken with its generation.
    AirPort(std::string object, int fd, Line* line, int slot, uint64_t generation);
    // Whether the process in `owner` (the slot's generation << 32 | pid)
    // lives: asks the system when the owner changed or the last answer is
    // old, and keeps the answer in the asked_ arrays.
    bool alive(int slot, uint64_t owner);

    const std::string object_;        // the shared memory object's name
    const int fd_;                    // held for the lock that orders joining and leaving
    Line* const line_;                // the mapped line
    const int slot_;                  // this station's slot
    const uint64_t generation_;       // this station's owner count in its slot
    volatile sig_atomic_t left_ = 0;  // whether leave has run
    // Whether the process that owned each slot lived when last asked, and
    // when that was: a slot's owner is asked again after a while, so that a
    // read costs a system call only now and then.
    std::array<uint64_t, kMaxStations> asked_owner_{};
    std::array<int64_t, kMaxStations> asked_ns_{};
    std::array<bool, kMaxStations> owner_alive_{};
};

}  // namespace platform
