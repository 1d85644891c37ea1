// Message store files for tests: the empty store of a new station and
// index records written into their slots with the mailbox's own layout.
#pragma once

#include <string>

#include "support/sim_machine.h"

namespace test {

// The BID of every record written here: prefix TST, day 059 (1 March),
// 12:34:00, the simulated machine's starting time.
constexpr const char* kFixtureBid = "TST059123400";

// Creates FILES, MAIL and BULLS with both indexes and the BID list empty
// and the three counters at 0.
void write_store(SimMachine& sim);

// The 78 characters of an index record (no line end).
std::string record_text(int n, char type, char status, const char* to, const char* at,
                        const char* from, const char* subject);

// Writes the record and CR LF over slot n of an index (a store name such as
// "FILES\\mail.hdr" or "FILES/mail.hdr"); a shorter file is first filled
// with zero bytes up to the slot, as a write past its end leaves it.
void write_record(SimMachine& sim, const char* file, int n, char type, char status, const char* to,
                  const char* at, const char* from, const char* subject);

// The bytes of slot n as they are on disk: 80, or fewer where the file ends.
std::string slot_bytes(const SimMachine& sim, const char* file, int n);

}  // namespace test
