// What the station keys, as another station hears it: a line typed on
// Alt-F9 while the transmitter waits keyed, fed from the station's own trace
// into a second station's receiver, reads back as typed in either transmit
// polarity; a run in virtual time and the same run paced to the wall clock
// key the same edges at the same moments; and a key command longer than the
// keyboard buffer arrives whole.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <future>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/station_run.h"

namespace {

using test::utf8;

std::map<std::string, std::string> terminal_station() {
    return {{"TERVALDO.CFG",
             "COM1\r\nQQ1AB\r\nOLEG\r\nTolvinsk\r\nqso_log.dat\r\nsave.txt\r\n+5C\r\nQQ2XYZ\r\n"
             "PETR\r\nMOSCOW\r\n599\r\n"}};
}

// The station's keying as the level on the air from `from_ms` on, as level
// commands: RTS off leaves the line at mark, as an idle carrier holds it;
// with RTS on, DTR is the level.
std::string as_levels(const std::vector<test::TraceChange>& trace, double from_ms) {
    std::string out;
    for (size_t i = 0; i + 1 < trace.size(); ++i) {
        if (trace[i + 1].ms <= from_ms) continue;
        const double begin = std::max(trace[i].ms, from_ms);
        const int v = trace[i].value;
        const int level = (v & 2) ? (v & 1) : 1;
        char line[64];
        std::snprintf(line, sizeof line, "level %d %.3f\n", level, trace[i + 1].ms - begin);
        out += line;
    }
    return out;
}

bool shows(const test::ScreenDump& d, const std::string& text) {
    for (const std::string& row : d.rows)
        if (row.find(text) != std::string::npos) return true;
    return false;
}

TEST(KeyedLine, ALineTypedWhileKeyedReadsBackOnAnotherStation) {
    struct Case {
        const char* name;
        const char* polarity_key;  // F5 on the sender, F4 on the receiver
    };
    for (const Case& c : {Case{"normal polarity", ""}, Case{"reversed polarity", "F5"}}) {
        // The operator takes his time: the line waits keyed for seconds
        // before the first character goes out.
        std::string sender = "clock 2026-03-01 12:00:00\nat 1 key \"term\" Enter\n";
        if (*c.polarity_key)
            sender += std::string("listen reverse\nat 2 key ") + c.polarity_key + "\n";
        sender +=
            "at 3 key Alt-F9\nat 4 key \"TE\"\nat 5 key \"ST\"\nat 6 key Enter\nquiet 1 end\n";
        const test::StationRun sent = test::run_station(sender, terminal_station());
        ASSERT_EQ(sent.status, 3) << c.name << ": " << sent.error_output;
        ASSERT_EQ(sent.tx, "TEST ") << c.name;

        // The receiver shows Latin letters and reads the sender's polarity.
        std::string receiver = "clock 2026-03-01 12:00:00\nat 1 key \"term\" Enter\nat 2 key PgUp";
        receiver += *c.polarity_key ? " F4\n" : "\n";
        receiver +=
            "at 2.5 carrier on\nat 3 " + as_levels(sent.trace, 2500) + "quiet 1 dump\nend\n";
        const test::StationRun heard = test::run_station(receiver, terminal_station());
        ASSERT_EQ(heard.status, 3) << c.name << ": " << heard.error_output;
        ASSERT_EQ(heard.dumps.size(), 2u) << c.name;
        EXPECT_TRUE(shows(heard.dumps[0], "TEST ")) << c.name;
    }
}

// A handful of runs, each once in virtual time and once paced to the wall
// clock: the same changes of the modem control value with the same
// intervals between them, and the same text keyed. A busy machine wakes a
// wait late now and then, by some milliseconds; a poll that moved virtual
// time on where real time does not would lengthen an element by up to 50.
TEST(VirtualAndRealTime, TheSameRunKeysTheSameEdges) {
    struct Case {
        const char* name;
        std::string scenario;
        std::map<std::string, std::string> files;
    };
    const std::string start = "clock 2026-03-01 12:00:00\nat 1 key \"term\" Enter\n";
    std::map<std::string, std::string> mailbox = {{"FILES/priwet.txt", "Hi\r\n"}};
    const Case cases[] = {
        {"a call answered and signed off",
         "clock 2026-03-01 12:00:00\nsend \"RYRYRY QQ0QQ QQ0QQ DE QQ1ABC \"\n"
         "quiet 4 send \"CMD B\\r\"\nquiet 2 end\n",
         mailbox},
        {"QRZ and a typed line",
         start + "at 2 key F6 \"QQ9ZZ\" Enter\nat 3 key Alt-F3\n"
                 "at 14 key Alt-F9\nat 15 key \"TEST\"\nat 16 key Enter\nquiet 1 end\n",
         terminal_station()},
        {"a contact logged",
         start + "at 2 key F11\nat 3 key Enter \"579\" Enter \"14\" Enter \"Y\" Enter \"ok\" "
                 "Enter\nat 5 key Alt-F3\nquiet 1 end\n",
         terminal_station()},
    };
    const std::vector<std::string> paced_options = {"--realtime", "--speaker", "none"};
    std::vector<std::future<test::StationRun>> paced;
    for (const Case& c : cases)
        paced.push_back(std::async(std::launch::async, [&c, &paced_options] {
            return test::run_station(c.scenario, c.files, paced_options);
        }));
    // The largest difference between an interval of the paced run and the
    // same interval in virtual time, in ms.
    auto worst_interval = [](const test::StationRun& virt, const test::StationRun& real) {
        double worst = 0;
        for (size_t e = 1; e < virt.trace.size(); ++e)
            worst = std::max(worst, std::fabs((real.trace[e].ms - real.trace[e - 1].ms) -
                                              (virt.trace[e].ms - virt.trace[e - 1].ms)));
        return worst;
    };
    // Whether both runs made the same changes of the modem control value.
    auto same_values = [](const test::StationRun& virt, const test::StationRun& real) {
        if (real.trace.size() != virt.trace.size()) return false;
        for (size_t e = 0; e < virt.trace.size(); ++e)
            if (real.trace[e].value != virt.trace[e].value) return false;
        return true;
    };
    constexpr double kToleranceMs = 30;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const test::StationRun virt = test::run_station(c.scenario, c.files);
        ASSERT_EQ(virt.status, 3) << c.name << ": " << virt.error_output;
        ASSERT_GT(virt.trace.size(), 10u) << c.name;
        // A machine with every core busy may stall one paced run past the
        // tolerance, and so key a character wrong, or make the simulated
        // caller mishear one and the run take another course; a run of its
        // own again decides, while a fault of the pacing shows in every run.
        std::optional<test::StationRun> run;
        for (int attempt = 0; attempt < 3; ++attempt) {
            run.emplace(attempt == 0 ? paced[i].get()
                                     : test::run_station(c.scenario, c.files, paced_options));
            const test::StationRun& real = *run;
            if (real.status == 3 && same_values(virt, real) &&
                worst_interval(virt, real) <= kToleranceMs && real.tx == virt.tx)
                break;
        }
        const test::StationRun& real = *run;
        ASSERT_EQ(real.status, 3) << c.name << ": " << real.error_output;
        ASSERT_EQ(real.trace.size(), virt.trace.size()) << c.name;
        for (size_t e = 0; e < virt.trace.size(); ++e)
            ASSERT_EQ(real.trace[e].value, virt.trace[e].value) << c.name << ", change " << e;
        const double worst = worst_interval(virt, real);
        EXPECT_LE(worst, kToleranceMs) << c.name;
        EXPECT_EQ(real.tx, virt.tx) << c.name;
        std::printf("%s: intervals within %.3f ms\n", c.name, worst);
    }
}

TEST(ScenarioKeys, AKeyCommandLongerThanTheKeyboardBufferArrivesWhole) {
    // A message typed ahead in one command of more than 200 keys.
    std::vector<std::string> lines;
    for (int i = 1; i <= 4; ++i) {
        char line[64];
        std::snprintf(line, sizeof line, "Line %d of a message typed ahead of the station", i);
        lines.push_back(line);
    }
    std::string keys = "at 1 key \"sp qq1aa-5 @ qq0qq\" Enter \"Test subject\" Enter";
    for (const std::string& l : lines) keys += " \"" + l + "\" Enter";
    keys += " \"/ex\" Enter\n";
    ASSERT_GT(keys.size(), 220u);
    const test::StationRun run =
        test::run_station("clock 2026-03-01 12:00:00\n" + keys + "at 60 dump\nat 61 end\n");
    ASSERT_EQ(run.status, 3) << run.error_output;
    EXPECT_TRUE(shows(run.dumps[0], utf8(u8"Сообщение A1 сохранено для QQ1AA.")));
    const std::string body = run.file("MAIL/MSG1.MAI");
    std::string typed;
    for (const std::string& l : lines) typed += l + "\r\n";
    EXPECT_NE(body.find("\r\n" + typed + "QQ0QQ @ QQ0QQ\r\n"), std::string::npos) << body;
}

}  // namespace
