// The simulated line and its port. The trace and the keyed text are written
// with plain write() calls so that the release of the lines on a signal is
// recorded too.
#include "sim/sim_line.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "platform/cp866.h"
#include "platform/machine.h"

namespace platform {

namespace {

// Plays a parsed scenario against the station in station time and records what the station keys.
// Writes to the port update the control state, the trace and the decoded text; reads take the
// input level from a queue of timed runs, with the carrier's level between them. Commands that
// have come due are started by act, which adds to that queue, types keys or ends the program,
// while next_event tells when something changes next. The due time and next event are cached, and
// must be dropped whenever the control value or the command position changes. Queries of the level
// must not go back in time, because finished runs are passed for good.
void write_all(int fd, const char* p, size_t n) noexcept {
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w <= 0) return;
        p += w;
        n -= size_t(w);
    }
}

// "MS" of a trace line: whole milliseconds, or with three decimals when the
// change fell between them. Async-signal-safe.
size_t format_ms(int64_t us, char* out) noexcept {
    // The digits come out last first and are then copied in reverse; the do loop runs at least
    // once, so that 0 gives "0". Thus 12000 becomes "12" and 12050 becomes "12.050", the fraction
    // keeping its zeros.
    char digits[24];
    int n = 0;
    int64_t ms = us / 1000;
    do {
        digits[n++] = char('0' + ms % 10);
        ms /= 10;
    } while (ms > 0);
    size_t len = 0;
    while (n > 0) out[len++] = digits[--n];
    const int frac = int(us % 1000);
    if (frac != 0) {
        out[len++] = '.';
        out[len++] = char('0' + frac / 100);
        out[len++] = char('0' + frac / 10 % 10);
        out[len++] = char('0' + frac % 10);
    }
    return len;
}

// Opens for appending without emptying the file. The caller truncates the trace and the keyed text
// itself but not the screen file, where dumps are added after what is already there.
int open_output(const std::string& path, std::string* error) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    if (fd < 0) *error = "cannot write " + path + ": " + std::strerror(errno);
    return fd;
}

}  // namespace

bool SimLine::open(const Scenario& scenario, const SimOutputs& outputs, const Screen* screen,
                   std::string* error) {
    scenario_ = scenario;
    screen_ = screen;
    if (!outputs.trace_path.empty()) {
        trace_fd_ = open_output(outputs.trace_path, error);
        if (trace_fd_ < 0) return false;
        if (ftruncate(trace_fd_, 0) != 0) {
            *error = "cannot write " + outputs.trace_path;
            return false;
        }
    }
    if (!outputs.tx_path.empty()) {
        tx_fd_ = open_output(outputs.tx_path, error);
        if (tx_fd_ < 0) return false;
        if (ftruncate(tx_fd_, 0) != 0) {
            *error = "cannot write " + outputs.tx_path;
            return false;
        }
        // The UTF-8 form of each character is prepared now because the conversion builds a
        // std::string, and control_written may run in a signal handler, where memory must not be
        // allocated.
        for (int code = 0; code < 256; ++code) {
            const char c = char(code);
            const std::string u = cp866_to_utf8(std::string_view(&c, 1));
            std::memcpy(tx_utf8_[code], u.data(), std::min(u.size(), sizeof tx_utf8_[code]));
            tx_utf8_len_[code] = uint8_t(std::min(u.size(), sizeof tx_utf8_[code]));
        }
    }
    if (!outputs.screen_path.empty()) {
        screen_fd_ = open_output(outputs.screen_path, error);
        if (screen_fd_ < 0) return false;
    }
    // Comes last, so a failed open does not put the simulated disk in place.
    set_files(&disk_);
    return true;
}

SimLine::~SimLine() {
    // Restores the earlier file layer only if the simulated disk is still the one installed.
    if (&files() == &disk_) set_files(&wrapped_);
    if (tx_fd_ >= 0) ::close(tx_fd_);
    if (trace_fd_ >= 0) ::close(trace_fd_);
    if (screen_fd_ >= 0) ::close(screen_fd_);
}

// A run includes its start but not its end: one from 0 to 22000 holds at 21999, and at 22000 the
// next run or the carrier decides. This relies on the queue being in time order without overlaps,
// which send and level keep by starting no earlier than busy_until_.
int SimLine::level(int64_t t) {
    while (segment_ < segments_.size() && segments_[segment_].end <= t) ++segment_;
    if (segment_ < segments_.size() && segments_[segment_].start <= t)
        return segments_[segment_].level;
    return carrier_ ? 1 : 0;
}

// Passes on each remote shift once, when its time has come. It runs before a control change is
// decoded, so that tx_ has heard the earlier shifts first.
void SimLine::hear_remote_shifts(int64_t t) noexcept {
    for (; remote_shift_ < remote_shifts_.size() && remote_shifts_[remote_shift_].t <= t;
         ++remote_shift_)
        tx_.hear_shift(remote_shifts_[remote_shift_].code);
}

// A negative value means that no character was completed.
void SimLine::write_tx(int ch) noexcept {
    if (ch >= 0) write_all(tx_fd_, tx_utf8_[ch], tx_utf8_len_[ch]);
}

void SimLine::control_written(int64_t t, uint8_t value) noexcept {
    // Only changes count: a repeated value adds no trace line and leaves the caches valid.
    if (value == control_) return;
    // The falling edge of RTS is the moment from which quiet commands count; it must be seen
    // before control_ is overwritten.
    if ((control_ & kRts) && !(value & kRts)) unkeyed_since_ = t;
    control_ = value;
    due_known_ = event_known_ = false;
    hear_remote_shifts(t);
    if (tx_fd_ >= 0) write_tx(tx_.change(t, value));
    if (trace_fd_ < 0) return;
    char line[48];
    size_t n = format_ms(t, line);
    line[n++] = ' ';
    line[n++] = char('0' + value / 100 % 10);
    line[n++] = char('0' + value / 10 % 10);
    line[n++] = char('0' + value % 10);
    // Leading zeros of the value are not written.
    size_t skip = 0;
    while (skip < 2 && line[n - 3 + skip] == '0') ++skip;
    // Moves the remaining digits left over the skipped zeros: 3 was written as 003 and ends as 3,
    // and 0 keeps one digit.
    std::memmove(&line[n - 3], &line[n - 3 + skip], 3 - skip);
    n -= skip;
    line[n++] = '\n';
    write_all(trace_fd_, line, n);
}

void SimLine::dump(int64_t t) {
    if (screen_fd_ < 0 || !screen_) return;
    const std::string out = screen_dump(*screen_, t);
    write_all(screen_fd_, out.data(), out.size());
}

int64_t SimLine::start_of(size_t index) const {
    const ScenarioCommand& c = scenario_.commands[index];
    switch (c.when) {
        case ScenarioCommand::When::at:
            // An at command does not wait for the previous one to finish, only for it to have
            // started. A level or send started this way still queues its runs behind those already
            // there.
            return std::max(c.at_us, last_start_);
        case ScenarioCommand::When::quiet:
            // Not known while the station is keyed: it may stay keyed for ever.
            if (control_ & kRts) return INT64_MAX;
            // The later of the two moments counts: finished at 3 s, unkeyed at 4 s and quiet 2
            // gives 6 s.
            return std::max(last_finish_, unkeyed_since_) + c.quiet_us;
        case ScenarioCommand::When::after_previous:
            break;
    }
    return last_finish_;
}

int64_t SimLine::due() {
    if (due_known_) return due_;
    // With no command left, the end of the last one is due, as act then ends the program. A kill
    // time caps either, even the INT64_MAX of a quiet command waiting on a keyed station.
    int64_t due = next_ < scenario_.commands.size() ? start_of(next_) : last_finish_;
    if (scenario_.kill_us >= 0) due = std::min(due, scenario_.kill_us);
    due_ = due;
    due_known_ = true;
    return due;
}

void SimLine::send(const ScenarioCommand& c, int64_t t) {
    int64_t begin = std::max(t, busy_until_);
    // With the carrier off, a stretch of mark goes before the first start bit; the carrier then
    // stays on after the text.
    if (!carrier_) {
        segments_.push_back({begin, begin + kCarrierLeadUs, 1});
        begin += kCarrierLeadUs;
    }
    carrier_ = true;
    const SendStyle style{c.bit_us, c.stop_bits, c.reverse, c.double_shifts};
    const std::vector<int> codes = remote_codes(c.text, c.double_shifts);
    const std::vector<LevelRun> runs = frame_runs(codes, style, begin);
    segments_.insert(segments_.end(), runs.begin(), runs.end());
    busy_until_ = runs.empty() ? begin : runs.back().end;
    last_finish_ = busy_until_;
    // Only the last shift code is kept, timed at the end of the transmission, since it is the one
    // that leaves the register as it stands.
    for (auto code = codes.rbegin(); code != codes.rend(); ++code)
        if (*code == kShiftRu || *code == kShiftLa || *code == kShiftCif) {
            remote_shifts_.push_back({busy_until_, *code});
            break;
        }
}

void SimLine::run(const ScenarioCommand& c, int64_t t) {
    // Each command is first taken to finish as it starts; level and send then move last_finish_ to
    // the end of their runs. A key command counts as finished even while its keys wait for room.
    last_start_ = t;
    last_finish_ = t;
    switch (c.kind) {
        case ScenarioCommand::Kind::key:
            typed_.insert(typed_.end(), c.keys.begin(), c.keys.end());
            type_keys();
            break;
        case ScenarioCommand::Kind::carrier:
            carrier_ = c.on;
            break;
        case ScenarioCommand::Kind::level: {
            const int64_t begin = std::max(t, busy_until_);
            segments_.push_back({begin, begin + c.duration_us, c.level});
            busy_until_ = begin + c.duration_us;
            last_finish_ = busy_until_;
            break;
        }
        case ScenarioCommand::Kind::send:
            send(c, t);
            break;
        case ScenarioCommand::Kind::listen:
            tx_.listen({c.bit_us, c.reverse, c.cyrillic});
            break;
        case ScenarioCommand::Kind::disk:
            disk_.fail_all(c.on ? ENOSPC : 0);
            break;
        case ScenarioCommand::Kind::dump:
            dump(t);
            break;
        case ScenarioCommand::Kind::end:
            exit_program(3);
    }
}

// Moves keys over in order for as long as the keyboard has room; the rest stay in typed_ for a
// later call.
void SimLine::type_keys() {
    if (typed_.empty()) return;
    Keyboard& keyboard = machine().keyboard;
    while (!typed_.empty() && keyboard.has_room()) {
        keyboard.push(typed_.front());
        typed_.pop_front();
    }
}

void SimLine::act(int64_t now_us) {
    if (now_us < due()) {
        type_keys();
        return;
    }
    // As a power cut would, but for what the kernel already holds: nothing
    // of the station's own buffers is written out.
    if (scenario_.kill_us >= 0 && now_us >= scenario_.kill_us) raise(SIGKILL);
    type_keys();
    while (next_ < scenario_.commands.size()) {
        const int64_t t = start_of(next_);
        if (t > now_us) break;
        // The command runs at its planned time and not at now_us, so a late call does not shift
        // the ones after it: due at 5000 and reached at 5200, it still starts at 5000.
        run(scenario_.commands[next_++], t);
        due_known_ = event_known_ = false;
    }
    // The end of the file acts as "end" once the last command has finished.
    if (next_ == scenario_.commands.size() && now_us >= last_finish_) exit_program(3);
}

int64_t SimLine::next_event(int64_t now_us) {
    // Keys waiting for room go in as soon as the station has read some.
    if (!typed_.empty() && machine().keyboard.has_room()) return now_us + 1;
    if (event_known_ && now_us < event_) return event_;
    // At least one microsecond ahead, so that virtual time moves on even when something is
    // overdue.
    int64_t next = std::max(due(), now_us + 1);
    // Called for its side effect: it passes the finished runs, so segment_ is the current or the
    // next one.
    level(now_us);
    if (segment_ < segments_.size()) {
        const LevelRun& s = segments_[segment_];
        // For a run from 1000 to 23000 the next change is 1000 when asked at 500, and 23000 when
        // asked at 1000.
        next = std::min(next, s.start > now_us ? s.start : s.end);
    }
    event_ = next;
    event_known_ = true;
    return next;
}

// Keys still waiting allow no quiet stretch at all. When keyed text is recorded, the stretch also
// ends where tx_ may complete a character.
int64_t SimLine::quiet_until(int64_t now_us) {
    if (!typed_.empty()) return now_us;
    const int64_t event = next_event(now_us);
    return tx_fd_ >= 0 ? std::min(event, tx_.completes_from()) : event;
}

void SimPort::write(uint16_t address, uint8_t value) {
    if (com_of_control_address(address) < 0) return;
    line_.control_written(timing_.now_us(), value);
}

uint8_t SimPort::read(uint16_t address) {
    if (com_of_status_address(address) < 0) return 0xFF;
    return line_.level(timing_.now_us()) ? kCts : 0;
}

void SimPort::release_all() noexcept {
    // Goes the same way as a write of 0 by the station, so the release is traced and ends the
    // keyed state too.
    line_.control_written(timing_.now_us(), 0);
}

}  // namespace platform
