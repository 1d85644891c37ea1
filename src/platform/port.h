// The back end of the serial port group: the modem control and modem status
// registers of the PC's four serial ports, reached by their I/O addresses
// (control at base + 4, status at base + 6 for the bases 3F8h, 2F8h, 3E8h,
// 2E8h), and the BIOS port initialisation. One write of the whole control
// value and one read of the whole status value per operation.
#pragma once

#include <cstdint>

namespace platform {

class InputHistory;

constexpr uint8_t kDtr = 0x01, kRts = 0x02;  // modem control bits
constexpr uint8_t kCts = 0x10;               // modem status bit of the signal input

// The port 0..3 whose modem control (or modem status) register is at
// address; -1 for any other address.
int com_of_control_address(uint16_t address);
int com_of_status_address(uint16_t address);

class Port {
  public:
    virtual ~Port() = default;
    // BIOS serial service, function 00h, for port 0..3: parameters are the
    // speed, parity, stop and word bits of register AL.
    virtual void bios_init(int com, uint8_t parameters) = 0;
    // Writes a register: a modem control value sets the port's DTR and RTS.
    virtual void write(uint16_t address, uint8_t value) = 0;
    // Reads a register (a modem status value carries the signal input in
    // kCts).
    virtual uint8_t read(uint16_t address) = 0;
    // As read, but the level the signal input had at monotonic moment t_ns
    // (t_ns < 0: now), for a back end that keeps its history; others read
    // it now.
    virtual uint8_t read_at(uint16_t address, int64_t t_ns) {
        (void)t_ns;
        return read(address);
    }
    // As write, the change taking effect at monotonic moment t_ns (t_ns < 0:
    // now) for a back end that notes it with its moment; others write now.
    virtual void write_at(uint16_t address, uint8_t value, int64_t t_ns) {
        (void)t_ns;
        write(address, value);
    }
    // The history of the signal input the back end keeps; null for none.
    virtual InputHistory* history() { return nullptr; }
    // Switches DTR and RTS off on every port this back end has touched.
    // Safe to call from a signal handler.
    virtual void release_all() noexcept = 0;
    // The process is about to end on a signal: gives back, after
    // release_all, what the kernel will not (a shared line's object).
    // Safe to call from a signal handler; does nothing by default.
    virtual void leave() noexcept {}
    // The speed of the line in baud, for a back end whose own demodulator
    // matches its filters to the bit length, as a terminal unit's filters
    // were switched with its speed. Modem lines that carry the signal as it
    // is have no use for it.
    virtual void set_baud(double) {}
};

}  // namespace platform
