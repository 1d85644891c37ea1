// The simulated line: the remote station that a scenario drives onto the
// CTS input, the scenario's commands run at their times, the record of
// every change of the modem control value (--trace), the station's keyed
// text decoded (--tx) and the screen dumps (--screen). Owns the scenario,
// the keys typed ahead of the keyboard buffer, the remote station's levels,
// how long the station has kept its transmitter unkeyed, the station's disk
// (which a scenario can fill), and the output files.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "platform/fault_files.h"
#include "platform/port.h"
#include "platform/screen.h"
#include "platform/timing.h"
#include "sim/remote_station.h"
#include "sim/scenario.h"
#include "sim/tx_decoder.h"

namespace platform {

// Where the simulated line writes what it records.
struct SimOutputs {
    std::string screen_path;  // empty: no dumps
    std::string trace_path;   // empty: no trace
    std::string tx_path;      // empty: the keyed text is not decoded
};

// Made while a files back end is installed: the line's disk wraps that one.
class SimLine : public TimeListener {
  public:
    // A transmission that brings the remote carrier up holds mark this long
    // before its first frame, so that a station waiting for a signal is
    // listening when the first start bit comes.
    static constexpr int64_t kCarrierLeadUs = 500000;

    // Takes the scenario to run and the screen to dump, opens the output
    // files and makes the line's disk the back end of the station's files;
    // false (with a message) when a file cannot be created.
    bool open(const Scenario& scenario, const SimOutputs& outputs, const Screen* screen,
              std::string* error);
    // Closes the output files and installs again the files back end that
    // was installed when the line was made.
    ~SimLine() override;

    // The level on the signal input at station time t (t never goes back).
    int level(int64_t t);
    // The station wrote a new modem control value at station time t: it is
    // traced, the keyed text decoded, and the moment RTS went off kept. A
    // value equal to the last does nothing. Safe in a signal handler.
    void control_written(int64_t t, uint8_t value) noexcept;
    uint8_t control() const { return control_; }  // the value written last
    // The station's disk, which the scenario's disk command fills and frees.
    FaultFiles& disk() { return disk_; }
    // Appends a dump of the screen (its glyphs and attributes) at station
    // time t; nothing without a screen file.
    void dump(int64_t t);

    // Runs the commands due by now_us and passes time to the decoder of the
    // keyed text; once the last command has finished, ends the program with
    // status 3. At the scenario's kill time the process is killed (SIGKILL).
    void time_passed(int64_t now_us) override {
        if (tx_fd_ >= 0) {
            const int ch = tx_.advance(now_us);
            if (ch >= 0) write_tx(ch);
        }
        if (due_known_ && now_us < due_ && typed_.empty()) return;
        act(now_us);
    }
    // The next command's start or the end of the last, the kill time, or the
    // next change of the remote station's level, whichever comes first
    // (after now_us); just after now_us while typed keys wait and the
    // keyboard buffer has room.
    int64_t next_event(int64_t now_us) override;
    // The next event, or sooner the moment the keyed frame under way can be
    // decoded (a remote shift heard at a later write must not come before
    // it); now_us while typed keys wait, since the station may make room.
    int64_t quiet_until(int64_t now_us) override;

  private:
    // When command `index` starts, given the command run last and the
    // station's RTS (INT64_MAX for a quiet wait while the station is keyed).
    int64_t start_of(size_t index) const;
    // The first moment time_passed has anything to do but decode and type:
    // the next command's start, the end of the last, or the kill time.
    // Kept until a command runs or the station writes a new control value,
    // the only things that move it, as it is asked every millisecond.
    int64_t due();
    // time_passed but for the decoder, when something may be due.
    void act(int64_t now_us);
    // Runs command c at station time t: pushes keys, sets the carrier, queues
    // levels or a transmission, sets the decoder's listening, fills or
    // frees the disk, dumps the screen, or ends the program (status 3); sets
    // when it started and ends.
    void run(const ScenarioCommand& c, int64_t t);
    // Queues the remote station's frames of c's text from t (or when its
    // queued levels end), behind a carrier lead when the carrier was down,
    // and notes the register the transmission leaves behind.
    void send(const ScenarioCommand& c, int64_t t);
    // Moves the keys of key commands into the keyboard buffer while it has
    // room.
    void type_keys();
    // Appends the UTF-8 of CP866 code ch to the keyed-text file; nothing
    // for a negative ch. Async-signal-safe.
    void write_tx(int ch) noexcept;
    // Tells the decoder of the register each remote transmission ended by
    // station time t has left behind. Async-signal-safe.
    void hear_remote_shifts(int64_t t) noexcept;

    Scenario scenario_;               // the commands to run
    const Screen* screen_ = nullptr;  // the screen to dump (null: none)
    size_t next_ = 0;                 // the next command to run
    int64_t last_start_ = 0;          // start of the command run last
    int64_t last_finish_ = 0;         // when the command run last has finished
    bool carrier_ = false;            // the remote carrier is up between levels
    std::deque<uint16_t> typed_;      // keys of key commands the buffer had no room for
    std::vector<LevelRun> segments_;  // the remote station's queued levels
    size_t segment_ = 0;              // the first segment that has not ended
    int64_t busy_until_ = 0;          // the remote station's queued levels end here
    uint8_t control_ = 0;             // the modem control value written last
    int64_t unkeyed_since_ = 0;       // RTS went off here (while it is off)
    int64_t due_ = 0;                 // the first moment time_passed acts on
    bool due_known_ = false;          // due_ holds what due() gives
    // What next_event gave last (with no keys waiting), which holds until
    // station time reaches it or a command runs or a control value is
    // written.
    int64_t event_ = 0;
    bool event_known_ = false;  // event_ holds
    TxDecoder tx_;              // decodes the station's keyed text
    // The back end installed when the line was made, which its disk wraps
    // and which is installed again when the line goes.
    Files& wrapped_ = files();
    // The station's files: every write fails with ENOSPC while a scenario has
    // filled the disk.
    FaultFiles disk_{wrapped_};
    // The register each remote transmission leaves behind, from its end on.
    struct RemoteShift {
        int64_t t;  // when the transmission ends
        int code;   // its last shift code
    };
    std::vector<RemoteShift> remote_shifts_;
    size_t remote_shift_ = 0;        // the first one not yet told to the decoder
    char tx_utf8_[256][4] = {};      // UTF-8 of each code, ready before any signal
    uint8_t tx_utf8_len_[256] = {};  // how many bytes of each are used
    int tx_fd_ = -1;                 // the keyed-text file (-1: none)
    int trace_fd_ = -1;              // the trace file (-1: none)
    int screen_fd_ = -1;             // the screen dump file (-1: none)
};

// The station's serial port on the simulated line, in timing's station
// time: every port's control register goes to the line, every status
// register reads kCts while the line is at mark, other addresses read 0xFF.
// There is no speed or framing to set. release_all writes 0 to the line.
class SimPort : public Port {
  public:
    SimPort(SimLine& line, Timing& timing) : line_(line), timing_(timing) {}
    void bios_init(int, uint8_t) override {}
    void write(uint16_t address, uint8_t value) override;
    uint8_t read(uint16_t address) override;
    void release_all() noexcept override;

  private:
    SimLine& line_;
    Timing& timing_;
};

}  // namespace platform
