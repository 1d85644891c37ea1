// The seam to a radio under CAT control: push-to-talk and the frequency it
// is tuned to, with a back end that never blocks its callers, so that the
// station may key it in the middle of a frame's timing. Also the band a
// frequency lies in, as an operator types it in the logbook, and a port
// whose keying keys the rig as well. Owns the pointer to the station's rig.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/port.h"

namespace platform {

class Rig {
  public:
    virtual ~Rig() = default;
    // Asks for the transmitter keyed (or unkeyed); returns at once, the back
    // end tells the radio from a thread of its own. Ignored once the radio
    // has stopped answering.
    virtual void set_ptt(bool keyed) = 0;
    // Unkeys and waits, for a bounded time, until the radio has been told.
    // Safe in a signal handler.
    virtual void release() noexcept = 0;
    // The radio's frequency in Hz as last read; 0 while it is not known, -1
    // once the radio has stopped answering. From any thread.
    virtual int64_t frequency_hz() const = 0;
};

// The station's rig, or null without one; the program sets it before the
// station starts and clears it before the rig goes.
Rig* rig();
void set_rig(Rig* rig);

// Writes into buf (of size bytes) the amateur band of hz as an operator
// types it, in metres ("160", "20", "2"; "70" and "23" for the centimetre
// bands); an empty text outside the bands or for a text that would not fit.
void band_of(int64_t hz, char* buf, size_t size);

// A port whose transmitter, keyed by RTS on any of its COM ports, is keyed
// through the rig as well; everything else goes to the port it wraps.
class RigKeyedPort final : public Port {
  public:
    RigKeyedPort(Port& inner, Rig& rig) : inner_(inner), rig_(rig) {}
    void bios_init(int com, uint8_t parameters) override { inner_.bios_init(com, parameters); }
    // Writes the register, then asks the rig for push-to-talk when RTS is on
    // at any port and for none when it is off at every one.
    void write(uint16_t address, uint8_t value) override { write_at(address, value, -1); }
    // As write, the change taking effect at t_ns in the port it wraps.
    void write_at(uint16_t address, uint8_t value, int64_t t_ns) override;
    uint8_t read(uint16_t address) override { return inner_.read(address); }
    uint8_t read_at(uint16_t address, int64_t t_ns) override {
        return inner_.read_at(address, t_ns);
    }
    InputHistory* history() override { return inner_.history(); }
    // Releases the port's lines, then the rig's push-to-talk (waiting until
    // the radio has been told); safe in a signal handler.
    void release_all() noexcept override;
    void leave() noexcept override { inner_.leave(); }
    void set_baud(double baud) override { inner_.set_baud(baud); }

  private:
    Port& inner_;
    Rig& rig_;
    uint8_t keying_ = 0;  // bit n: RTS of COM port n is on
};

}  // namespace platform
