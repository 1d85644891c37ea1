// The back end of the files, clock and process group: calendar time, local
// broken-down time, heap buffers the caller may fail to get, and the end of
// the program. Files themselves are DOS text files in the station directory
// for both back ends (dos_file.h). The real back end reads the system clock;
// the simulated one keeps a virtual wall clock that runs with station time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>

namespace platform {

class System {
  public:
    virtual ~System() = default;
    virtual int64_t calendar_now() = 0;  // seconds since 1970
    // Reads the time zone afresh for the local time that follows when TZ
    // has changed since it was last read (follow_time_zone).
    virtual void update_time_zone() = 0;
    // A heap buffer of size bytes (malloc); nullptr when none can be had.
    void* allocate(size_t size);
    // Gives back a buffer from allocate; nullptr is allowed.
    void release(void* p);
    // A simulated machine can be told to have no heap left: allocate then
    // gives nullptr until told otherwise.
    void set_heap_exhausted(bool exhausted) { heap_exhausted_ = exhausted; }

  private:
    bool heap_exhausted_ = false;
};

// The system clock.
class RealSystem : public System {
  public:
    int64_t calendar_now() override;
    void update_time_zone() override;
};

class Timing;

// A wall clock that reads `start_calendar` at station time 0 and runs with
// the station time of `timing`.
class VirtualSystem : public System {
  public:
    VirtualSystem(Timing& timing, int64_t start_calendar)
        : timing_(timing), start_(start_calendar) {}
    int64_t calendar_now() override;
    void update_time_zone() override;

  private:
    Timing& timing_;
    int64_t start_;
};

}  // namespace platform
