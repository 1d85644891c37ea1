// The session transcript end to end: a caller's dialogue and a terminal
// contact as transcript.log holds them, and a full disk that loses lines of
// the transcript but nothing of the store.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/station_run.h"

namespace {

using test::utf8;

struct Line {
    std::string time;       // "YYYY-MM-DD HH:MM:SS"
    std::string direction;  // "RX" or "TX"
    std::string text;
};

// The transcript's lines; every one must have the time and the direction.
std::vector<Line> lines_of(const std::string& transcript) {
    static const std::regex layout(R"((\d{4}-\d\d-\d\d \d\d:\d\d:\d\d) (RX|TX) (.*))");
    std::vector<Line> lines;
    std::istringstream in(transcript);
    std::string line;
    while (std::getline(in, line)) {
        std::smatch m;
        EXPECT_TRUE(std::regex_match(line, m, layout)) << line;
        lines.push_back({m[1], m[2], m[3]});
    }
    return lines;
}

// The position of the first line from `from` on with the direction whose
// text holds `text`, or -1.
int find(const std::vector<Line>& lines, const std::string& direction, const std::string& text,
         int from = 0) {
    for (int i = from; i < int(lines.size()); ++i)
        if (lines[i].direction == direction && lines[i].text.find(text) != std::string::npos)
            return i;
    return -1;
}

TEST(Transcript, HoldsBothSidesOfADialogueInOrderWithTheStationsTime) {
    const test::StationRun run = test::run_station("remote_session.scn");
    ASSERT_EQ(run.status, 3) << run.error_output;
    const std::vector<Line> lines = lines_of(run.file("transcript.log"));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0].time, "2026-03-01 12:00:00");
    EXPECT_EQ(lines[0].direction, "RX");
    EXPECT_EQ(lines[0].text, "RYRYRY QQ0QQ QQ0QQ DE QQ1ABC");
    // What the caller sent and what the mailbox answered, in turn.
    const std::pair<const char*, std::string> expected[] = {
        {"TX", utf8(u8"Здесь персональный BBS QQ0QQ.")},
        {"TX", utf8(u8"Вас приветствует персональный почтовый ящик RTTY.")},
        {"RX", "CMD V"},
        {"TX", "VERNIBOX v1.10"},
        {"RX", "CMD SP QQ0QQ"},
        {"RX", "Hello sysop="},
        {"RX", "/EX="},
        {"TX", utf8(u8"Сообщение A1 сохранено для QQ0QQ.")},
        {"RX", "CMD B"},
        {"TX", utf8(u8"Работа окончена. 73...")},
    };
    int at = 0;
    for (const auto& [direction, text] : expected) {
        const int found = find(lines, direction, text, at);
        ASSERT_GE(found, 0) << direction << " " << text << "\n" << run.file("transcript.log");
        at = found + 1;
    }
    for (size_t i = 1; i < lines.size(); ++i) EXPECT_LE(lines[i - 1].time, lines[i].time);
    EXPECT_GT(lines.back().time, "2026-03-01 12:02:00");
}

// The transcript holds what the receive area showed: here the Latin display
// (PgUp), so the call reads as it was sent.
TEST(Transcript, HoldsATerminalContact) {
    const test::StationRun run = test::run_station(
        "clock 2026-03-01 12:00:00\n"
        "at 1 key \"term\" Enter\n"
        "at 1.5 key PgUp\n"
        "at 2 send \"CQ CQ DE QQ1ABC \"\n"
        "at 9 key Home\n"
        "at 30 end\n",
        {{"TERVALDO.CFG",
          "COM1\r\nQQ1AB\r\nOLEG\r\nTolvinsk\r\nqso_log.dat\r\nsave.txt\r\n+5C\r\n"
          "QQ2XYZ\r\nPETR\r\nMOSCOW\r\n599\r\n"}});
    ASSERT_EQ(run.status, 3) << run.error_output;
    const std::vector<Line> lines = lines_of(run.file("transcript.log"));
    ASSERT_EQ(lines.size(), 2u) << run.file("transcript.log");
    EXPECT_EQ(lines[0].direction, "RX");
    EXPECT_EQ(lines[0].text, "CQ CQ DE QQ1ABC");
    EXPECT_EQ(lines[0].time, "2026-03-01 12:00:02");
    EXPECT_EQ(lines[1].direction, "TX");
    EXPECT_EQ(lines[1].text, " RYRYRYRY QQ2XYZ DE QQ1AB");
    EXPECT_EQ(lines[1].time, "2026-03-01 12:00:09");
}

// The transcript is second to the store: while the disk is full its lines
// are lost, the dialogue goes on, and the message after it is saved.
TEST(Transcript, AFullDiskLosesTranscriptLinesOnly) {
    const test::StationRun run = test::run_station(
        "clock 2026-03-01 12:00:00\n"
        "send \"RYRYRY QQ0QQ QQ0QQ DE QQ1ABC \"\n"
        "quiet 4 disk full\n"
        "quiet 4 send \"CMD V\\r\"\n"
        "quiet 4 disk free\n"
        "quiet 4 send \"CMD SP QQ2BB\\r\"\n"
        "quiet 4 send \"\\r\\nThird=\"\n"
        "quiet 4 send \"\\r\\nLine three=\"\n"
        "quiet 4 send \"\\r\\n/EX=\"\n"
        "quiet 4 send \"CMD B\\r\"\n"
        "quiet 4 end\n");
    ASSERT_EQ(run.status, 3) << run.error_output;
    EXPECT_NE(run.tx.find("VERNIBOX v1.10"), std::string::npos) << run.tx;
    const std::vector<Line> lines = lines_of(run.file("transcript.log"));
    EXPECT_EQ(find(lines, "RX", "CMD V"), -1);
    EXPECT_EQ(find(lines, "TX", "VERNIBOX v1.10"), -1);
    EXPECT_GE(find(lines, "RX", "CMD SP QQ2BB"), 0);
    EXPECT_GE(find(lines, "TX", utf8(u8"Сообщение A1 сохранено для QQ2BB.")), 0);
    EXPECT_NE(run.file("MAIL/MSG1.MAI").find("\r\nLine three \r\nQQ1ABC @ QQ0QQ\r\n"),
              std::string::npos);
}

}  // namespace
