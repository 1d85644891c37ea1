// The simulated line: the remote station that a scenario drives onto the
// CTS input, the scenario's commands run at their times, the record of
// every change of the modem control value (--trace), the station's keyed
// text decoded (--tx) and the screen dumps (--screen). Owns the scenario,
// the remote station's levels, how long the station has kept its
// transmitter unkeyed, and the output files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/port.h"
#include "platform/screen.h"
#include "platform/timing.h"
#include "sim/remote_station.h"
#include "sim/scenario.h"
#include "sim/tx_decoder.h"

namespace platform {

struct SimOutputs {
    std::string screen_path;  // empty: no dumps
    std::string trace_path;   // empty: no trace
    std::string tx_path;      // empty: the keyed text is not decoded
};

class SimLine : public TimeListener {
  public:
    // A transmission that brings the remote carrier up holds mark this long
    // before its first frame, so that a station waiting for a signal is
    // listening when the first start bit comes.
    static constexpr int64_t kCarrierLeadUs = 500000;

    // Opens the output files; false (with a message) when one cannot be
    // created.
    bool open(const Scenario& scenario, const SimOutputs& outputs, const Screen* screen,
              std::string* error);
    ~SimLine() override;

    // The level on the signal input at station time t (t never goes back).
    int level(int64_t t);
    void control_written(int64_t t, uint8_t value) noexcept;
    uint8_t control() const { return control_; }
    // Appends a dump of the screen at station time t.
    void dump(int64_t t);

    void time_passed(int64_t now_us) override;
    int64_t next_event(int64_t now_us) override;

  private:
    int64_t start_of(size_t index) const;
    void run(const ScenarioCommand& c, int64_t t);
    void send(const ScenarioCommand& c, int64_t t);
    void write_tx(int ch) noexcept;
    void hear_remote_shifts(int64_t t) noexcept;

    Scenario scenario_;
    const Screen* screen_ = nullptr;
    size_t next_ = 0;          // the next command to run
    int64_t last_start_ = 0;   // start of the command run last
    int64_t last_finish_ = 0;  // when the command run last has finished
    bool carrier_ = false;
    std::vector<LevelRun> segments_;
    size_t segment_ = 0;      // the first segment that has not ended
    int64_t busy_until_ = 0;  // the remote station's queued levels end here
    uint8_t control_ = 0;
    int64_t unkeyed_since_ = 0;  // RTS went off here (while it is off)
    TxDecoder tx_;
    // The register each remote transmission leaves behind, from its end on.
    struct RemoteShift {
        int64_t t;
        int code;
    };
    std::vector<RemoteShift> remote_shifts_;
    size_t remote_shift_ = 0;
    char tx_utf8_[256][4] = {};  // UTF-8 of each code, ready before any signal
    uint8_t tx_utf8_len_[256] = {};
    int tx_fd_ = -1;
    int trace_fd_ = -1;
    int screen_fd_ = -1;
};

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
