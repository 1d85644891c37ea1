// The scenario commands of the remote station and the run: send, listen
// and quiet as parsed, as they drive the simulated line in station time,
// the --tx record of what the station keys, and a whole station answering
// a call that a scenario sends.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "line/settings.h"
#include "line/text_transport.h"
#include "sim/scenario.h"
#include "sim/sim_line.h"
#include "support/fresh_station.h"
#include "support/sim_machine.h"
#include "support/station_run.h"

namespace {

using platform::ScenarioCommand;

ScenarioCommand parse_one(const std::string& text) {
    platform::Scenario sc;
    std::string error;
    EXPECT_TRUE(platform::parse_scenario(text, &sc, &error)) << text << ": " << error;
    return sc.commands.empty() ? ScenarioCommand{} : sc.commands[0];
}

TEST(SimCommands, SendListenAndQuietAsParsed) {
    const ScenarioCommand plain = parse_one("send \"R\xD0\x9F\\r\"\n");  // "RП\r"
    EXPECT_EQ(plain.kind, ScenarioCommand::Kind::send);
    EXPECT_EQ(plain.text, "R\x8F\r");
    EXPECT_EQ(plain.bit_us, 22000);
    EXPECT_EQ(plain.stop_bits, 1.5);
    EXPECT_FALSE(plain.reverse);
    EXPECT_FALSE(plain.double_shifts);

    const ScenarioCommand full = parse_one("send \"RY\" shifts twice reverse stop 2 baud 50\n");
    EXPECT_EQ(full.bit_us, 20000);
    EXPECT_EQ(full.stop_bits, 2);
    EXPECT_TRUE(full.reverse);
    EXPECT_TRUE(full.double_shifts);

    // 45.45 names the 22 ms bit; other speeds keep their exact bit.
    EXPECT_EQ(parse_one("send \"R\" baud 45.45\n").bit_us, 22000);
    EXPECT_DOUBLE_EQ(parse_one("send \"R\" baud 47\n").bit_us, 1e6 / 47);
    EXPECT_EQ(parse_one("send \"R\" shifts once\n").double_shifts, false);

    const ScenarioCommand listen = parse_one("listen cyrillic baud 100 reverse\n");
    EXPECT_EQ(listen.kind, ScenarioCommand::Kind::listen);
    EXPECT_EQ(listen.bit_us, 10000);
    EXPECT_TRUE(listen.reverse);
    EXPECT_TRUE(listen.cyrillic);
    const ScenarioCommand bare = parse_one("listen\n");
    EXPECT_EQ(bare.bit_us, 22000);
    EXPECT_FALSE(bare.reverse || bare.cyrillic);

    const ScenarioCommand quiet = parse_one("quiet 2.5 send \"Q\"\n");
    EXPECT_EQ(quiet.when, ScenarioCommand::When::quiet);
    EXPECT_EQ(quiet.quiet_us, 2500000);
    EXPECT_EQ(quiet.kind, ScenarioCommand::Kind::send);
}

TEST(SimCommands, BadCommandsNameTheirLine) {
    const std::pair<const char*, const char*> cases[] = {
        {"send\n", "scenario:1: send needs a quoted text"},
        {"dump\nsend RY\n", "scenario:2: send needs a quoted text"},
        {"send \"RY\" baud 5\n", "scenario:1: baud needs a speed from 10 to 300"},
        {"send \"RY\" baud 301\n", "scenario:1: baud needs a speed from 10 to 300"},
        {"send \"RY\" baud\n", "scenario:1: baud needs a speed from 10 to 300"},
        {"send \"RY\" stop 3\n", "scenario:1: stop needs 1, 1.5 or 2"},
        {"send \"RY\" shifts thrice\n", "scenario:1: shifts needs once or twice"},
        {"send \"RY\" cyrillic\n", "scenario:1: unknown send option 'cyrillic'"},
        {"send \"\\q\"\n", "scenario:1: unknown escape \\q"},
        {"listen stop 1\n", "scenario:1: unknown listen option 'stop'"},
        {"listen baud fast\n", "scenario:1: baud needs a speed from 10 to 300"},
        {"quiet 2\n", "scenario:1: quiet needs a time and a command"},
        {"quiet x dump\n", "scenario:1: bad time 'x'"},
        {"at 1 quiet 2 dump\n", "scenario:1: a command takes one of at and quiet"},
        {"quiet 1 at 2 dump\n", "scenario:1: a command takes one of at and quiet"},
    };
    for (auto [text, message] : cases) {
        platform::Scenario sc;
        std::string error;
        EXPECT_FALSE(platform::parse_scenario(text, &sc, &error)) << text;
        EXPECT_EQ(error, message) << text;
    }
}

// Steps station time the way virtual time does, from one next_event to the
// next, and notes every moment it stopped at.
std::vector<int64_t> step_through(platform::SimLine& line, int64_t from, int64_t until) {
    std::vector<int64_t> moments;
    int64_t now = from;
    line.time_passed(from);
    while (now < until) {
        now = std::min(line.next_event(now), until);
        line.time_passed(now);
        moments.push_back(now);
    }
    return moments;
}

TEST(SimCommands, ASendQueuesBehindLevelsAndEndsAtItsLastStop) {
    // R at 50 baud, one stop bit: the Latin shift 11111, then R 01010.
    test::SimMachine sim(
        "carrier on\nlevel 0 100\nsend \"R\" baud 50 stop 1\nkey \"x\"\nat 100 end\n");
    std::vector<int64_t> moments = step_through(sim.line(), 0, 379999);
    EXPECT_FALSE(sim.m().keyboard.waiting());
    const std::vector<int64_t> last = step_through(sim.line(), 379999, 400000);
    moments.insert(moments.end(), last.begin(), last.end());
    EXPECT_TRUE(sim.m().keyboard.waiting());  // the bare command ran at the end of the stop
    for (int64_t edge : {100000, 120000, 240000, 280000, 300000, 320000, 340000, 360000, 380000})
        EXPECT_NE(std::find(moments.begin(), moments.end(), edge), moments.end()) << edge;
    // Mark between and after the frames.
    EXPECT_EQ(sim.line().level(400000), 1);
    EXPECT_EQ(sim.line().level(10000000), 1);
}

TEST(SimCommands, SendLevelsFollowTheFrames) {
    test::SimMachine sim("carrier on\nlevel 0 100\nsend \"R\" baud 50 stop 1\nat 100 end\n");
    sim.line().time_passed(0);
    sim.line().time_passed(100000);  // the send runs when the level has ended
    const std::pair<int64_t, int> levels[] = {
        {50000, 0},  {110000, 0}, {130000, 1}, {235000, 1}, {250000, 0},
        {290000, 1}, {310000, 0}, {330000, 1}, {350000, 0}, {370000, 1},
    };
    for (auto [t, level] : levels) EXPECT_EQ(sim.line().level(t), level) << t;
}

TEST(SimCommands, ACarrierThatComesUpLeadsWithMark) {
    const int64_t lead = platform::SimLine::kCarrierLeadUs;
    test::SimMachine sim("send \"R\"\nsend \"Y\"\nat 100 end\n");
    sim.line().time_passed(0);
    const int64_t second = lead + 330000;  // two frames of 7.5 bits of 22 ms
    sim.line().time_passed(second);
    const std::pair<int64_t, int> levels[] = {
        {0, 1},
        {lead - 1, 1},
        {lead, 0},          // the first start element
        {lead + 22000, 1},  // the Latin shift
        {second - 1, 1},
        {second, 0},          // straight on, no lead
        {second + 22000, 1},  // the Latin shift again
    };
    for (auto [t, level] : levels) EXPECT_EQ(sim.line().level(t), level) << t;
}

// When a quiet command runs, for the station's keying: each write is a time
// in milliseconds and a modem control value.
TEST(SimCommands, QuietWaitsForTheTransmitterToStayUnkeyed) {
    struct Case {
        const char* what;
        const char* scenario;
        std::vector<std::pair<int, uint8_t>> writes;
        int64_t runs_at_us;
    };
    const Case cases[] = {
        {"never keyed", "quiet 2 key \"x\"\n", {{0, 1}}, 2000000},
        {"keying cancels the first moment",
         "quiet 1 key \"x\"\n",
         {{0, 1}, {500, 2}, {3000, 1}},
         4000000},
        {"released from space", "quiet 2 key \"x\"\n", {{0, 1}, {500, 2}, {1500, 0}}, 3500000},
        {"DTR alone is not keying", "quiet 2 key \"x\"\n", {{0, 1}, {700, 0}, {900, 1}}, 2000000},
        {"the previous command finishes later",
         "level 1 5000\nquiet 1 key \"x\"\n",
         {{0, 1}, {500, 3}, {1000, 1}},
         6000000},
        {"fractions of seconds", "quiet 0.25 key \"x\"\n", {{0, 1}, {10, 3}, {30, 1}}, 280000},
    };
    for (const Case& c : cases) {
        test::SimMachine sim(std::string(c.scenario) + "at 1000 end\n");
        struct Watch : platform::TimeListener {
            platform::SimLine* line;
            int64_t ran_at = -1;
            void time_passed(int64_t now) override {
                line->time_passed(now);
                if (ran_at < 0 && platform::machine().keyboard.waiting()) ran_at = now;
            }
            int64_t next_event(int64_t now) override { return line->next_event(now); }
        } watch;
        watch.line = &sim.line();
        sim.timing().set_listener(&watch);
        for (auto [ms, value] : c.writes) {
            sim.timing().wait_ms(int(ms - sim.timing().now_us() / 1000));
            sim.m().port->write(0x3FC, value);
        }
        sim.timing().wait_s(10);
        EXPECT_EQ(watch.ran_at, c.runs_at_us) << c.what;
    }
}

// The station's own transmitter, read back through --tx.
struct KeyedText : ::testing::Test {
    test::SimMachine sim;
    platform::SimLine line;
    platform::SimPort port{line, sim.timing()};

    std::string transmit(const std::string& scenario, const char* text) {
        platform::Scenario sc;
        std::string error;
        EXPECT_TRUE(platform::parse_scenario(scenario + "at 1000 end\n", &sc, &error)) << error;
        platform::SimOutputs outputs;
        outputs.tx_path = sim.dir() + "/tx.txt";
        EXPECT_TRUE(line.open(sc, outputs, &sim.m().screen, &error)) << error;
        platform::install(nullptr, &port, &sim.timing(), sim.m().system, &line);
        sim.timing().wait_ms(10);  // the scenario's listen comes first
        line_tx(text);
        return sim.read_file("tx.txt");
    }
    void SetUp() override { test::fresh_station(); }
};

TEST_F(KeyedText, TheStationsFramesReadBack) {
    EXPECT_EQ(transmit("", "RYRY DE QQ0QQ\r\n"), "RYRY DE QQ0QQ\r\n");
}

TEST_F(KeyedText, ReversedPolarityNeedsAReversedListen) {
    rew_per = 0;
    EXPECT_EQ(transmit("listen reverse\n", "RYRY DE QQ0QQ"), "RYRY DE QQ0QQ");
}

TEST_F(KeyedText, CyrillicDisplayShowsBothRegisters) {
    EXPECT_EQ(transmit("listen cyrillic\n", "Привет 73"), test::utf8(u8"Привет 73"));
}

TEST_F(KeyedText, AFasterStationNeedsItsSpeed) {
    skorost = 10;  // 20 ms bits: 50 baud
    EXPECT_EQ(transmit("listen baud 50\n", "CQ CQ"), "CQ CQ");
}

// The whole station waiting for a call, as the remote station sends it.
// The dump follows the send straight away, at the end of its last stop
// element: the call is complete by then, and the dialogue that a call
// opens has not begun to change the screen.
TEST(SimCommands, TheStationAnswersACallSentToIt) {
    struct Case {
        const char* text;
        const char* caller;
        bool connect;
    };
    const Case cases[] = {
        {"RYRYRY QQ0QQ QQ0QQ DE QQ1ABC ", "QQ1ABC", true},
        {"RYRYRY QQ9ZZZ DE QQ1ABC ", "QQ1ABC", false},
        {"ryryry qq0qq qq0qq de qq1abc ", "qq1abc", false},
    };
    for (const Case& c : cases) {
        const test::StationRun run = test::run_station(
            std::string("clock 2026-03-01 12:34:00\nsend \"") + c.text + "\"\ndump\nend\n");
        ASSERT_EQ(run.status, 3) << run.error_output;
        ASSERT_EQ(run.dumps.size(), 2u) << c.text;
        const test::ScreenDump& d = run.dumps[0];
        EXPECT_EQ(d.text(0, 2, 6), c.caller) << c.text;
        EXPECT_EQ(d.text(0, 12, 9), c.connect ? " CONNECT " : "         ") << c.text;
        const std::string shown(c.text, std::strlen(c.text) - 1);
        EXPECT_EQ(d.rows[3].find(shown), 0u) << d.rows[3];
    }
}

// The kill command ends the process mid-dialogue, as a power cut would:
// the greeting was keyed up to that moment and not a character after.
TEST(SimCommands, KillEndsTheStationWithSigkillAtItsTime) {
    const test::StationRun run = test::run_station(
        "clock 2026-03-01 12:00:00\n"
        "kill 60\n"
        "send \"RYRYRY QQ0QQ QQ0QQ DE QQ1ABC \"\n"
        "quiet 4 send \"CMD B\\r\"\n");
    EXPECT_EQ(run.status, 128 + 9);
    EXPECT_NE(run.tx.find("Priwet, QQ1ABC"), std::string::npos) << run.tx;
    EXPECT_EQ(run.tx.find("73"), std::string::npos) << run.tx;
    EXPECT_EQ(run.file("connect.log").find("DISCONNECTED"), std::string::npos);
}

}  // namespace
