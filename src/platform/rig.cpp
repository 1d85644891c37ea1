// The station's rig, the bands, and the port that keys the rig too.
#include "platform/rig.h"

#include <cstdio>

namespace platform {

namespace {

Rig* the_rig = nullptr;

// The amateur bands from 160 m to 23 cm (ITU regions 1 to 3 together), in
// kHz, and their names in metres (centimetres for 70 and 23).
struct Band {
    int64_t low_khz, high_khz;
    const char* metres;
};
constexpr Band kBands[] = {
    {1800, 2000, "160"},   {3500, 4000, "80"},     {5250, 5450, "60"},       {7000, 7300, "40"},
    {10100, 10150, "30"},  {14000, 14350, "20"},   {18068, 18168, "17"},     {21000, 21450, "15"},
    {24890, 24990, "12"},  {28000, 29700, "10"},   {50000, 54000, "6"},      {70000, 70500, "4"},
    {144000, 148000, "2"}, {420000, 450000, "70"}, {1240000, 1300000, "23"},
};

}  // namespace

Rig* rig() {
    return the_rig;
}

void set_rig(Rig* rig) {
    the_rig = rig;
}

void band_of(int64_t hz, char* buf, size_t size) {
    if (size == 0) return;
    buf[0] = 0;
    const int64_t khz = hz / 1000;
    for (const Band& b : kBands)
        if (khz >= b.low_khz && khz <= b.high_khz) {
            const int n = std::snprintf(buf, size, "%s", b.metres);
            if (n < 0 || size_t(n) >= size) buf[0] = 0;
            return;
        }
}

void RigKeyedPort::write_at(uint16_t address, uint8_t value, int64_t t_ns) {
    inner_.write_at(address, value, t_ns);
    const int com = com_of_control_address(address);
    if (com < 0) return;
    const bool was_keyed = keying_ != 0;
    if (value & kRts)
        keying_ = uint8_t(keying_ | (1u << com));
    else
        keying_ = uint8_t(keying_ & ~(1u << com));
    if ((keying_ != 0) != was_keyed) rig_.set_ptt(keying_ != 0);
}

void RigKeyedPort::release_all() noexcept {
    inner_.release_all();
    keying_ = 0;
    rig_.release();
}

}  // namespace platform
