// The receive and transmit areas and the pop-up box. A pop-up's buffer is
// the only memory the program takes from the heap.
#include "common/screen_areas.h"

#include <cstddef>

#include "common/screen_prims.h"
#include "platform/pc.h"

namespace {

constexpr int16_t kPopupAttr = 0x4A;

}  // namespace

uint16_t* popup_open(int16_t x, int16_t y, int16_t endx, int16_t endy, int16_t border) {
    // One word per cell of the box, frame included: x = 5, endx = 8, y = 10, endy = 20 gives 4
    // rows of 12 columns, 48 words.
    const size_t words = size_t(endx - x + 1) * size_t(endy - y + 2);
    auto* saved = static_cast<uint16_t*>(heap_alloc(words * sizeof(uint16_t)));
    if (saved == nullptr) program_exit(1);
    // Must come before the fill and frame, or the buffer would keep the pop-up's own cells.
    save_video(int16_t(x - 1), endx, int16_t(y - 1), int16_t(endy + 1), saved);
    wind_zw(kPopupAttr, int16_t(x - 1), int16_t(y - 1), int16_t(endx - 1), endy);
    if (border != 0) draw_border(int16_t(x - 1), int16_t(y - 1), int16_t(endx - 1), endy);
    return saved;
}

// Needs the same x, y, endx and endy as the matching popup_open, since the buffer records no
// bounds; saved is dangling afterwards.
void popup_close(int16_t x, int16_t y, int16_t endx, int16_t endy, uint16_t* saved) {
    restore_video(int16_t(x - 1), endx, int16_t(y - 1), int16_t(endy + 1), saved);
    heap_free(saved);
}

void promt(const char* text, int16_t x, int16_t y, int16_t endx, int16_t endy) {
    uint16_t* saved = popup_open(x, y, endx, endy, 1);
    goto_xy(int16_t(x + 1), int16_t(y + 13));
    out_string(text);
    // Holds up the caller for the whole second.
    sleep_s(1);
    popup_close(x, y, endx, endy, saved);
}

void cls_rx() {
    wind_zw(0x1D, 3, 0, 16, 79);
    goto_xy(16, 0);
}

void cls_tx() {
    wind_zw(0x1E, 18, 0, 23, 79);
    goto_xy(23, 0);
}
