// The two clock back ends and the heap that a simulated machine can run out
// of. The virtual clock owns nothing but its start; station time comes from
// the timing back end, so the wall clock and every wait move together.
#include "platform/system.h"

#include <cstdlib>
#include <ctime>

#include "platform/clock_text.h"
#include "platform/timing.h"

namespace platform {

void* System::allocate(size_t size) {
    return heap_exhausted_ ? nullptr : std::malloc(size);
}

void System::release(void* p) {
    std::free(p);
}

int64_t RealSystem::calendar_now() {
    return static_cast<int64_t>(std::time(nullptr));
}

void RealSystem::update_time_zone() {
    follow_time_zone();
}

int64_t VirtualSystem::calendar_now() {
    // Whole seconds, rounded down as a wall clock shows them.
    const int64_t us = timing_.now_us();
    const int64_t seconds = us / 1000000 - (us % 1000000 < 0 ? 1 : 0);
    return start_ + seconds;
}

void VirtualSystem::update_time_zone() {
    follow_time_zone();
}

}  // namespace platform
