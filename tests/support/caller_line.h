// A station on a simulated line of its own, which also decodes what the
// station keys the way the caller hears it (following the caller's own
// shifts too, as a teleprinter that prints what it sends).
#pragma once

#include <sstream>
#include <stdexcept>
#include <string>

#include "platform/cp866.h"
#include "sim/scenario.h"
#include "sim/sim_line.h"
#include "support/sim_machine.h"

namespace test {

struct CallerLine {
    SimMachine sim;
    platform::SimLine line;
    platform::SimPort port{line, sim.timing()};

    explicit CallerLine(const std::string& scenario) {
        platform::Scenario sc;
        std::string error;
        if (!platform::parse_scenario(scenario, &sc, &error)) throw std::runtime_error(error);
        platform::SimOutputs outputs;
        outputs.tx_path = sim.dir() + "/../tx.txt";
        outputs.trace_path = sim.dir() + "/../air-trace.txt";
        if (!line.open(sc, outputs, nullptr, &error)) throw std::runtime_error(error);
        platform::install(nullptr, &port, &sim.timing(), sim.m().system, &line);
    }
    // What the station sent, code page 866.
    std::string sent() const { return platform::utf8_to_cp866(sim.read_file("../tx.txt")); }
    // When the station first keyed its transmitter, in milliseconds; -1 for never.
    double first_keyed_ms() const {
        std::istringstream trace(sim.read_file("../air-trace.txt"));
        double ms;
        int value;
        while (trace >> ms >> value)
            if (value & 2) return ms;
        return -1;
    }
};

}  // namespace test
