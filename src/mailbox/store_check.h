// The store check behind `vernibox --check`: reads a station directory's
// message store (indexes, counters, BID list, message texts) and reports
// every inconsistency one line each, optionally mending what can be mended
// without losing a message text. Owns no state: each call reads the files
// afresh.
#pragma once

#include <functional>
#include <string>

namespace store_check {

// The highest numbers given out, as the station's configuration sets them.
struct Limits {
    int max_msgs = 99;
    int max_bulls = 199;
    int max_bids = 999;
};

// Checks the store of station directory dir and calls report with one line
// (no line end) per inconsistency found. With repair, each is mended as it
// is found, conservatively: short slots are cut off, garbled slots and
// records without a text become killed records, texts without a record are
// renamed to MSGn.OLD (BULn.OLD, then .OLD1 ...), counters are set to the
// highest number in use, stray BID list entries are cleared and missing
// files are made empty; no text that a record names is removed. The line
// then says what was done. Returns the number of inconsistencies found.
int check(const std::string& dir, const Limits& limits, bool repair,
          const std::function<void(const std::string&)>& report);

}  // namespace store_check
