// The shared air's line in shared memory. Zero bytes are an empty line, so
// that stations that make the object at the same moment need not agree on
// who sets it up. Joining and leaving hold an flock on the object: a
// station that joins while the last one leaves finds either the line with
// a station on it or no line, never an object about to be removed. Reads
// and writes of the levels take no lock and make no system call, but for
// asking now and then whether a keying station's process still lives.
#include "platform/linux/air_line.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

#include "platform/linux/level_history.h"

namespace platform {

namespace {

using Word = std::atomic_ref<uint64_t>;
static_assert(Word::is_always_lock_free,
              "other processes share the words, and release_all runs in signal handlers");

constexpr uint64_t kLayout = 0x32726961786f6276;  // "vboxair2"
// Each station's keying changes kept: at 100 baud at most 100 a second, so
// ten seconds of them, well beyond the depth a station reads back.
constexpr size_t kKept = 1024;
constexpr size_t kRingSlots = kKept + 64;
// A station notes its change in the same moment it keys it; a reader waits
// this long before trusting that the changes of a moment are all there,
// which leaves a writer kept from the processor that long between its clock
// and its store.
constexpr int64_t kSettleNs = 3'000'000;
constexpr uint64_t kPidBits = 0xFFFFFFFF;
constexpr int64_t kAskAgainNs = 100'000'000;
// A line removed by its last station between our open and our lock is made
// anew; more than a few such races in a row mean something else is wrong.
constexpr int kOpenTries = 5;

uint64_t load(uint64_t& word) {
    return Word(word).load(std::memory_order_acquire);
}
void store(uint64_t& word, uint64_t value) noexcept {
    Word(word).store(value, std::memory_order_release);
}

int64_t monotonic_ns() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t{ts.tv_sec} * 1'000'000'000 + ts.tv_nsec;
}

bool process_lives(uint64_t pid) {
    return kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

void lock(int fd) {
    while (flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
}

}  // namespace

struct AirPort::Line {
    struct Slot {
        // generation << 32 | pid, pid 0 while the slot is free. The
        // generation counts the slot's owners, so that what an earlier owner
        // left, or still writes through a copy of its mapping, is never taken
        // for the new owner's keying.
        alignas(Word::required_alignment) uint64_t owner;
        // generation << 32 | keyed: 0 nothing, 1 space, 2 mark.
        alignas(Word::required_alignment) uint64_t keyed;
        // The keying's changes since the owner joined, as a LevelRing.
        alignas(Word::required_alignment) uint64_t count;
        alignas(Word::required_alignment) uint64_t changes[kRingSlots];
    };
    // kLayout from the first join on.
    alignas(Word::required_alignment) uint64_t layout;
    // A ChangeSignal, bumped at every station's keying change.
    alignas(4) uint32_t sequence;
    alignas(4) uint32_t sleepers;
    Slot slots[kMaxStations];
};

namespace {

LevelRing ring_of(AirPort::Line::Slot& slot) {
    return LevelRing(&slot.count, slot.changes, kKept, kRingSlots);
}

ChangeSignal signal_of(AirPort::Line& line) {
    return ChangeSignal(&line.sequence, &line.sleepers, true);
}

}  // namespace

bool AirPort::valid_name(const std::string& name) {
    if (name.empty() || name.size() > kMaxNameLength) return false;
    for (const char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        (c >= '0' && c <= '9') || c == '-' || c == '_';
        if (!ok) return false;
    }
    return true;
}

std::string AirPort::object_name(const std::string& name) {
    return "/vernibox-air-" + name;
}

std::unique_ptr<AirPort> AirPort::join(const std::string& name, std::string* error) {
    if (!valid_name(name)) {
        *error = "an air's name is 1 to 32 letters, digits, '-' and '_'";
        return nullptr;
    }
    const std::string object = object_name(name);
    const std::string where = "the air " + name + " (/dev/shm" + object + ")";
    for (int attempt = 0; attempt < kOpenTries; ++attempt) {
        // Made here it is ours alone whatever the umask; joined, it must
        // be ours and writable by nobody else, or another user could key
        // our transmitter.
        int fd = shm_open(object.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            fchmod(fd, 0600);
        } else if (errno == EEXIST) {
            fd = shm_open(object.c_str(), O_RDWR | O_CLOEXEC, 0);
            if (fd < 0 && errno == ENOENT) continue;
        }
        if (fd < 0) {
            *error = "cannot open " + where + ": " + std::strerror(errno);
            return nullptr;
        }
        // Closing the descriptor also drops the lock.
        auto fail = [&](std::string message) {
            *error = std::move(message);
            close(fd);
            return nullptr;
        };
        struct stat st;
        if (fstat(fd, &st) != 0) return fail("cannot use " + where + ": " + std::strerror(errno));
        if (st.st_uid != geteuid()) return fail(where + " belongs to another user; not joined");
        if (st.st_mode & (S_IWGRP | S_IWOTH))
            return fail(where + " can be written by other users; not joined");
        lock(fd);
        if (fstat(fd, &st) != 0) return fail("cannot use " + where + ": " + std::strerror(errno));
        if (st.st_nlink == 0) {
            close(fd);
            continue;
        }
        if (st.st_size == 0) {
            if (ftruncate(fd, sizeof(Line)) != 0)
                return fail("cannot make " + where + ": " + std::strerror(errno));
        } else if (size_t(st.st_size) != sizeof(Line)) {
            return fail(where + " is not a line of this version of vernibox");
        }
        void* mapped = mmap(nullptr, sizeof(Line), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (mapped == MAP_FAILED) return fail("cannot map " + where + ": " + std::strerror(errno));
        Line* line = static_cast<Line*>(mapped);
        const uint64_t layout = load(line->layout);
        if (layout != 0 && layout != kLayout) {
            munmap(mapped, sizeof(Line));
            return fail(where + " is not a line of this version of vernibox");
        }
        store(line->layout, kLayout);

        int free_slot = -1;
        for (int i = 0; i < kMaxStations; ++i) {
            uint64_t& owner = line->slots[i].owner;
            uint64_t o = load(owner);
            if ((o & kPidBits) != 0 && !process_lives(o & kPidBits)) {
                o &= ~kPidBits;
                store(owner, o);
            }
            if ((o & kPidBits) == 0 && free_slot < 0) free_slot = i;
        }
        if (free_slot < 0) {
            munmap(mapped, sizeof(Line));
            return fail(where + " has " + std::to_string(kMaxStations) + " stations on it already");
        }
        Line::Slot& slot = line->slots[free_slot];
        const uint64_t generation = ((load(slot.owner) >> 32) + 1) & kPidBits;
        store(slot.keyed, generation << 32);
        ring_of(slot).clear();
        ring_of(slot).note(monotonic_ns(), 0);
        store(slot.owner, generation << 32 | uint64_t(getpid()));
        flock(fd, LOCK_UN);
        return std::unique_ptr<AirPort>(new AirPort(object, fd, line, free_slot, generation));
    }
    *error = "cannot open " + where + ": it keeps being removed";
    return nullptr;
}

AirPort::AirPort(std::string object, int fd, Line* line, int slot, uint64_t generation)
    : object_(std::move(object)), fd_(fd), line_(line), slot_(slot), generation_(generation) {}

AirPort::~AirPort() {
    leave();
    munmap(line_, sizeof(Line));
    close(fd_);
}

void AirPort::leave() noexcept {
    if (left_) return;
    left_ = 1;
    release_all();
    // flock, kill, fstat and shm_unlink are single system calls (glibc
    // names the object in a buffer on the stack), so this holds in a
    // signal handler too.
    lock(fd_);
    store(line_->slots[slot_].owner, generation_ << 32);
    signal_of(*line_).bump();
    bool anyone_left = false;
    for (Line::Slot& s : line_->slots) {
        const uint64_t pid = load(s.owner) & kPidBits;
        if (pid != 0 && process_lives(pid)) anyone_left = true;
    }
    // A line already removed may have a successor of the same name.
    struct stat st;
    if (!anyone_left && fstat(fd_, &st) == 0 && st.st_nlink > 0) shm_unlink(object_.c_str());
    flock(fd_, LOCK_UN);
}

void AirPort::write(uint16_t address, uint8_t value) {
    write_at(address, value, -1);
}

void AirPort::write_at(uint16_t address, uint8_t value, int64_t t_ns) {
    if (com_of_control_address(address) < 0) return;
    key(!(value & kRts) ? 0 : (value & kDtr) ? 2 : 1, t_ns < 0 ? monotonic_ns() : t_ns);
}

uint8_t AirPort::read(uint16_t address) {
    return read_at(address, -1);
}

uint8_t AirPort::read_at(uint16_t address, int64_t t_ns) {
    if (com_of_status_address(address) < 0) return 0xFF;
    return (t_ns < 0 ? others_level() : others_level_at(t_ns)) == 0 ? 0 : kCts;
}

void AirPort::release_all() noexcept {
    // In a signal handler this may cut into a change being noted; the worst
    // is a wrong last change of a station that is about to leave the line.
    key(0, monotonic_ns());
}

void AirPort::key(uint64_t keyed, int64_t t_ns) noexcept {
    Line::Slot& slot = line_->slots[slot_];
    store(slot.keyed, generation_ << 32 | keyed);
    if (ring_of(slot).note(t_ns, int(keyed))) signal_of(*line_).bump();
}

int AirPort::others_level_at(int64_t t_ns) {
    int level = -1;
    for (int i = 0; i < kMaxStations; ++i) {
        if (i == slot_) continue;
        Line::Slot& s = line_->slots[i];
        const uint64_t owner = load(s.owner);
        if ((owner & kPidBits) == 0 || load(s.keyed) >> 32 != owner >> 32 || !alive(i, owner))
            continue;
        const int keyed = ring_of(s).at(t_ns);
        if (keyed == 1) return 0;
        if (keyed == 2) level = 1;
    }
    return level;
}

int64_t AirPort::next_change(int64_t t_ns) {
    int64_t first = INT64_MAX;
    for (int i = 0; i < kMaxStations; ++i) {
        if (i == slot_) continue;
        Line::Slot& s = line_->slots[i];
        const uint64_t owner = load(s.owner);
        if ((owner & kPidBits) == 0 || !alive(i, owner)) continue;
        first = std::min(first, ring_of(s).next_change(t_ns));
    }
    return first;
}

void AirPort::wait_change(int64_t t_ns, int64_t until_ns) {
    const ChangeSignal signal = signal_of(*line_);
    const uint32_t seen = signal.seen();
    if (next_change(t_ns) == INT64_MAX) signal.sleep(seen, until_ns);
}

int64_t AirPort::settle_ns() {
    return kSettleNs;
}

bool AirPort::keeps(int64_t t_ns) {
    for (int i = 0; i < kMaxStations; ++i) {
        if (i == slot_) continue;
        Line::Slot& s = line_->slots[i];
        if ((load(s.owner) & kPidBits) == 0) continue;
        bool known = true;
        ring_of(s).at(t_ns, &known);
        if (!known) return false;
    }
    return true;
}

int AirPort::others_level() {
    int level = -1;
    for (int i = 0; i < kMaxStations; ++i) {
        if (i == slot_) continue;
        Line::Slot& s = line_->slots[i];
        const uint64_t owner = load(s.owner);
        if ((owner & kPidBits) == 0) continue;
        const uint64_t keyed = load(s.keyed);
        if (keyed >> 32 != owner >> 32 || (keyed & kPidBits) == 0 || !alive(i, owner)) continue;
        if ((keyed & kPidBits) == 1) return 0;
        level = 1;
    }
    return level;
}

bool AirPort::alive(int slot, uint64_t owner) {
    const int64_t now = monotonic_ns();
    if (owner != asked_owner_[slot] || now - asked_ns_[slot] >= kAskAgainNs) {
        asked_owner_[slot] = owner;
        asked_ns_[slot] = now;
        owner_alive_[slot] = process_lives(owner & kPidBits);
    }
    return owner_alive_[slot];
}

}  // namespace platform
