// Callers who go without B and callers who come while the mailbox is busy,
// from the air: the time limit of a dialogue, a stranger's CQ after a
// dialogue, a second station calling during a quiet dialogue, the console
// opened meanwhile, and callsigns longer than the index keeps. Checked on
// what was keyed, the connection log and the store's files.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/cp866.h"
#include "support/keyed.h"
#include "support/station_run.h"

namespace {

const char* const kFarewell = "\nРабота окончена. 73...\n";
const char* const kTimeIsUp = "Время кончилось...\n";

// What the station keyed, code page 866 as the literals of this file.
std::string keyed(const test::StationRun& run) {
    return platform::utf8_to_cp866(run.tx);
}

size_t count(const std::string& s, const std::string& piece) {
    size_t n = 0;
    for (size_t at = s.find(piece); at != std::string::npos; at = s.find(piece, at + 1)) ++n;
    return n;
}

std::string record(int n, char type, char status, const char* to, const char* from,
                   const char* subject) {
    char line[100];
    std::snprintf(line, sizeof line, "%3d%1c%1c%-6s%-6s%-6s%-40s%3s%03d%02d%02d%02d---\r\n", n,
                  type, status, to, "", from, subject, "ABC", 59, 11, 0, 0);
    return line;
}

// A store holding a new private message A1 for QQ1ABC.
std::map<std::string, std::string> mail_for_qq1abc() {
    return {{"FILES/mail.hdr",
             std::string(80, '\0') + record(1, 'P', 'N', "QQ1ABC", "QQ3CCC", "Private")},
            {"FILES/last.msg", "1\r\n"},
            {"MAIL/MSG1.MAI", "R:2026-03-01/11:00MSK\r\n\r\nSecret words\r\nQQ3CCC @ QQ0QQ\r\n"}};
}

// The connection log's lines without their date and time.
std::vector<std::string> log_lines(const test::StationRun& run) {
    std::vector<std::string> lines;
    const std::string log = run.file("connect.log");
    for (size_t from = 0, end; (end = log.find("\r\n", from)) != std::string::npos; from = end + 2)
        lines.push_back(log.substr(from + 24, end - from - 24));
    return lines;
}

TEST(Callers, ACallerWhoGoesWithoutByeIsGivenUpAndTheNextIsServedAsHimself) {
    // QQ1ABC falls silent: his carrier drops, or stays on with nothing
    // sent. An hour later QQ2XYZ calls, and QQ1ABC's private mail stays
    // his.
    struct Case {
        const char* how;
        bool farewell;         // a signal is still there to hear it
        const char* given_up;  // the DISCONNECTED line's time
    };
    // The reply to LN ends at 12:02:05; the limit runs out 240 seconds
    // later, and the farewell takes its time on the air.
    for (const Case& c : {Case{"carrier off", false, "Sun Mar  1 12:06:06 2026"},
                          Case{"carrier on", true, "Sun Mar  1 12:06:18 2026"}}) {
        const test::StationRun run =
            test::run_station(std::string("clock 2026-03-01 12:00:00\n"
                                          "send \"RYRYRY QQ0QQ QQ0QQ DE QQ1ABC \"\n"
                                          "quiet 4 send \"CMD LN\\r\"\n"
                                          "quiet 4 ") +
                                  c.how +
                                  "\n"
                                  "at 3600 send \"RYRYRY QQ0QQ QQ0QQ DE QQ2XYZ \"\n"
                                  "quiet 4 send \"CMD R A1\\r\"\n"
                                  "quiet 4 send \"CMD K A1\\r\"\n"
                                  "quiet 4 send \"CMD LM\\r\"\n"
                                  "quiet 4 send \"CMD B\\r\"\n"
                                  "quiet 4 end\n",
                              mail_for_qq1abc());
        ASSERT_EQ(run.status, 3) << c.how << run.error_output;
        const std::string tx = keyed(run);
        const size_t second = tx.find(test::heard("\n  Привет, QQ2XYZ... "));
        ASSERT_NE(second, std::string::npos) << c.how << tx;
        const std::string first = tx.substr(0, second);
        EXPECT_EQ(first.size() - first.rfind(test::heard("BBS:...\n")),
                  test::heard(std::string("BBS:...\n") +
                              (c.farewell ? std::string(kTimeIsUp) + kFarewell : ""))
                      .size())
            << c.how << first;
        const std::string to_second = tx.substr(second);
        for (const char* reply :
             {"\rMsg A1 не найдено.\n", "\rВы не можете удалять сообщение A1.\n",
              "\rНовой почты для Вас нет.\n", kFarewell})
            EXPECT_EQ(count(to_second, test::heard(reply)), reply[1] == 'Н' ? 2u : 1u)
                << c.how << reply << to_second;
        EXPECT_EQ(tx.find(test::heard("Secret")), std::string::npos) << c.how;

        EXPECT_EQ(run.file("FILES/mail.hdr"), mail_for_qq1abc()["FILES/mail.hdr"]) << c.how;
        const std::string log = run.file("connect.log");
        EXPECT_EQ(log.substr(0, 24), "Sun Mar  1 12:00:07 2026") << c.how << log;
        EXPECT_EQ(log.substr(log.find("\r\n") + 2, 24), c.given_up) << c.how << log;
        EXPECT_EQ(log_lines(run), (std::vector<std::string>{
                                      "  *** CONNECTED с ---> QQ1ABC, на порту 1.",
                                      "  *** DISCONNECTED c QQ1ABC, на порту 1.",
                                      "  *** CONNECTED с ---> QQ2XYZ, на порту 1.",
                                      "  *** DISCONNECTED c QQ2XYZ, на порту 1.",
                                  }))
            << c.how << log;
    }
}

TEST(Callers, AStrangersCqAfterADialogueIsNotAnswered) {
    // The finished call to this mailbox is forgotten with its dialogue, so
    // the DE of an ordinary CQ does not make a new one.
    const test::StationRun run = test::run_station(
        "clock 2026-03-01 12:00:00\n"
        "send \"RYRYRY QQ0QQ QQ0QQ DE QQ1ABC \"\n"
        "quiet 4 send \"CMD B\\r\"\n"
        "quiet 10 send \"CQ CQ DE QQ7ZZZ QQ7ZZZ K \"\n"
        "quiet 10 carrier off\n"
        "quiet 60 dump\n");
    ASSERT_EQ(run.status, 3) << run.error_output;
    const std::string tx = keyed(run);
    const std::string farewell = test::heard(kFarewell);
    ASSERT_GE(tx.size(), farewell.size());
    EXPECT_EQ(tx.substr(tx.size() - farewell.size()), farewell) << tx;
    EXPECT_EQ(count(tx, test::heard("Привет")), 1u) << tx;
    EXPECT_EQ(log_lines(run), (std::vector<std::string>{
                                  "  *** CONNECTED с ---> QQ1ABC, на порту 1.",
                                  "  *** DISCONNECTED c QQ1ABC, на порту 1.",
                              }));
    ASSERT_FALSE(run.dumps.empty());
    // The stranger is seen on the title bar, with no CONNECT mark.
    EXPECT_EQ(run.dumps[0].text(0, 0, 21), "  QQ7ZZZ             ");
    EXPECT_EQ(run.dumps[0].text(24, 9, 53),
              test::utf8(u8" -----------   BBS ждет вызова для connect --------- "));
}

TEST(Callers, AStrangersCqLongAfterACallCutShortIsNotAnswered) {
    // A call to this mailbox fades before its DE; an hour later a stranger's
    // CQ is not taken for its end. A call sent whole is answered as ever.
    const test::StationRun run = test::run_station(
        "clock 2026-03-01 12:00:00\n"
        "send \"RYRYRY QQ0QQ QQ0QQ D\"\n"
        "quiet 2 carrier off\n"
        "at 3600 send \"CQ CQ DE QQ7ZZZ QQ7ZZZ K \"\n"
        "quiet 10 carrier off\n"
        "quiet 60 send \"RYRYRY QQ0QQ QQ0QQ DE QQ1ABC \"\n"
        "quiet 4 send \"CMD B\\r\"\n"
        "quiet 30 end\n");
    ASSERT_EQ(run.status, 3) << run.error_output;
    const std::string tx = keyed(run);
    EXPECT_EQ(tx.find(test::heard("Привет, QQ7ZZZ")), std::string::npos) << tx;
    EXPECT_EQ(count(tx, test::heard("Привет, QQ1ABC")), 1u) << tx;
    EXPECT_EQ(log_lines(run), (std::vector<std::string>{
                                  "  *** CONNECTED с ---> QQ1ABC, на порту 1.",
                                  "  *** DISCONNECTED c QQ1ABC, на порту 1.",
                              }))
        << run.file("connect.log");
}

TEST(Callers, AStationCallingDuringAQuietDialogueIsServedAsItself) {
    // QQ1ABC goes quiet; QQ2XYZ calls the mailbox a minute later. QQ1ABC's
    // dialogue ends as B ends it, and QQ2XYZ is greeted, reads his own mail
    // and not QQ1ABC's.
    std::map<std::string, std::string> files = mail_for_qq1abc();
    files["FILES/mail.hdr"] += record(2, 'P', 'N', "QQ2XYZ", "QQ3CCC", "Yours");
    files["FILES/last.msg"] = "2\r\n";
    files["MAIL/MSG2.MAI"] = "R:2026-03-01/11:00MSK\r\n\r\nFor QQ2XYZ\r\nQQ3CCC @ QQ0QQ\r\n";
    const test::StationRun run = test::run_station(
        "clock 2026-03-01 12:00:00\n"
        "send \"RYRYRY QQ0QQ QQ0QQ DE QQ1ABC \"\n"
        "quiet 4 carrier off\n"
        "quiet 60 carrier on\n"
        "quiet 4 send \"RYRYRY QQ0QQ QQ0QQ DE QQ2XYZ QQ2XYZ K \"\n"
        "quiet 4 send \"CMD R A1\\r\"\n"
        "quiet 4 send \"CMD RN\\r\"\n"
        "quiet 4 send \"CMD B\\r\"\n"
        "quiet 4 end\n",
        files);
    ASSERT_EQ(run.status, 3) << run.error_output;
    const std::string tx = keyed(run);
    const size_t second = tx.find(test::heard("\n  Привет, QQ2XYZ... "));
    ASSERT_NE(second, std::string::npos) << tx;
    // No farewell goes over the new caller's call: his greeting follows
    // the prompt that he answered with it.
    const std::string before = test::heard("BBS:...\n");
    ASSERT_GE(second, before.size()) << tx;
    EXPECT_EQ(tx.substr(second - before.size(), before.size()), before) << tx;
    EXPECT_EQ(count(tx, test::heard(kFarewell)), 1u) << tx;
    const std::string to_second = tx.substr(second);
    EXPECT_NE(to_second.find(test::heard("\rMsg A1 не найдено.\n")), std::string::npos)
        << to_second;
    EXPECT_EQ(count(to_second, test::heard("For QQ2XYZ")), 1u) << to_second;
    EXPECT_EQ(tx.find(test::heard("Secret")), std::string::npos) << tx;

    std::string hdr = files["FILES/mail.hdr"];
    hdr[164] = 'Y';  // A2 read by QQ2XYZ
    EXPECT_EQ(run.file("FILES/mail.hdr"), hdr);
    EXPECT_EQ(log_lines(run), (std::vector<std::string>{
                                  "  *** CONNECTED с ---> QQ1ABC, на порту 1.",
                                  "  *** DISCONNECTED c QQ1ABC, на порту 1.",
                                  "  *** CONNECTED с ---> QQ2XYZ, на порту 1.",
                                  "  *** DISCONNECTED c QQ2XYZ, на порту 1.",
                              }))
        << run.file("connect.log");
}

TEST(Callers, AStationCallingDuringAnEntryIsNotTakenForItsText) {
    // QQ4JKL goes after the subject of his message; a hundred seconds later
    // QQ1ABC, or QQ4JKL himself calling again, calls and leaves a message.
    // That call and its commands are not the first message's text: the
    // entry ends unsaved, and the caller is greeted and served as himself.
    for (const std::string call : {"QQ1ABC", "QQ4JKL"}) {
        const test::StationRun run = test::run_station(
            "clock 2026-03-01 12:00:00\n"
            "send \"RYRYRY QQ0QQ QQ0QQ DE QQ4JKL \"\n"
            "quiet 4 send \"CMD SP QQ6PRS\\r\"\n"
            "quiet 4 send \"\\r\\nT1=\"\n"
            "quiet 3 carrier off\n"
            "quiet 100 send \"RYRYRY QQ0QQ QQ0QQ DE " +
            call +
            " \"\n"
            "quiet 4 send \"CMD SP QQ3GHI\\r\"\n"
            "quiet 4 send \"\\r\\nT2=\"\n"
            "quiet 4 send \"\\r\\nHELLO=\"\n"
            "quiet 4 send \"\\r\\n/EX=\"\n"
            "quiet 4 send \"CMD B\\r\"\n"
            "quiet 30 end\n");
        ASSERT_EQ(run.status, 3) << call << run.error_output;
        const std::string tx = keyed(run);
        const std::string greeting = test::heard("\n  Привет, " + call + "... ");
        EXPECT_EQ(count(tx, greeting), call == "QQ4JKL" ? 2u : 1u) << call << tx;
        EXPECT_NE(tx.find(test::heard("Сообщение A1 сохранено для QQ3GHI.")), std::string::npos)
            << call << tx;
        EXPECT_EQ(tx.find(test::heard("QQ6PRS.")), std::string::npos) << call << tx;
        EXPECT_EQ(log_lines(run), (std::vector<std::string>{
                                      "  *** CONNECTED с ---> QQ4JKL, на порту 1.",
                                      "  *** DISCONNECTED c QQ4JKL, на порту 1.",
                                      "  *** CONNECTED с ---> " + call + ", на порту 1.",
                                      "  *** DISCONNECTED c " + call + ", на порту 1.",
                                  }))
            << call << run.file("connect.log");
        EXPECT_EQ(run.file("FILES/mail.hdr").substr(80, 23), "  1PNQQ3GHI      " + call);
        const std::string body = run.file("MAIL/MSG1.MAI");
        EXPECT_NE(body.find("\r\nHELLO \r\n" + call + " @ QQ0QQ\r\n"), std::string::npos)
            << call << body;
        EXPECT_EQ(body.find("RYRYRY"), std::string::npos) << call << body;
        EXPECT_EQ(run.file("FILES/last.msg"), "1\r\n") << call;
    }
}

TEST(Callers, ACallInTheTextOfACallerWhoStaysIsText) {
    // QQ4JKL's signal never goes, and his message quotes a call of his to
    // this mailbox: it is his text, and the message is saved with it.
    const test::StationRun run = test::run_station(
        "clock 2026-03-01 12:00:00\n"
        "send \"RYRYRY QQ0QQ QQ0QQ DE QQ4JKL \"\n"
        "quiet 4 send \"CMD SP QQ6PRS\\r\"\n"
        "quiet 4 send \"\\r\\nT1=\"\n"
        "quiet 4 send \"\\r\\nRY QQ0QQ DE QQ4JKL 73=\"\n"
        "quiet 4 send \"\\r\\n/EX=\"\n"
        "quiet 4 send \"CMD B\\r\"\n"
        "quiet 30 end\n");
    ASSERT_EQ(run.status, 3) << run.error_output;
    const std::string tx = keyed(run);
    EXPECT_EQ(count(tx, test::heard("\n  Привет, QQ4JKL... ")), 1u) << tx;
    EXPECT_NE(tx.find(test::heard("Сообщение A1 сохранено для QQ6PRS.")), std::string::npos) << tx;
    const std::string body = run.file("MAIL/MSG1.MAI");
    EXPECT_NE(body.find("\r\nRY QQ0QQ DE QQ4JKL 73 \r\nQQ4JKL @ QQ0QQ\r\n"), std::string::npos)
        << body;
}

TEST(Callers, TheConsoleOpensDuringAQuietDialogueAndTheDialogueGoesOn) {
    // QQ1ABC's carrier drops during the greeting, which ends at 12:01:02,
    // so the dialogue never prompts. The operator opens the console at
    // 12:01:20 and closes it 200 seconds later: the dialogue goes on, and
    // is given up 240 seconds of the caller's own silence after the
    // greeting, not at 12:05:03 as without the console.
    const test::StationRun run = test::run_station(
        "clock 2026-03-01 12:00:00\n"
        "send \"RYRYRY QQ0QQ QQ0QQ DE QQ1ABC \"\n"
        "at 30 carrier off\n"
        "at 80 key \"l\"\n"
        "at 180 dump\n"
        "at 280 key \"m\" Enter \"b\" Enter\n"
        "at 800 end\n");
    ASSERT_EQ(run.status, 3) << run.error_output;
    ASSERT_FALSE(run.dumps.empty());
    const test::ScreenDump& console = run.dumps[0];
    EXPECT_EQ(console.text(3, 0, 49),
              test::utf8(u8"     Привет, QQ0QQ! Здесь персональный BBS QQ0QQ."));
    EXPECT_EQ(console.text(24, 9, 12), test::utf8(u8" >>>>>>>>>  "));
    const std::string tx = keyed(run);
    EXPECT_EQ(count(tx, test::heard(kFarewell)), 0u) << tx;
    EXPECT_EQ(count(tx, test::heard("BBS:...")), 0u) << tx;
    const std::string log = run.file("connect.log");
    EXPECT_EQ(log_lines(run), (std::vector<std::string>{
                                  "  *** CONNECTED с ---> QQ1ABC, на порту 1.",
                                  "  *** DISCONNECTED c QQ1ABC, на порту 1.",
                              }))
        << log;
    EXPECT_EQ(log.substr(log.find("\r\n") + 2, 24), "Sun Mar  1 12:08:27 2026") << log;
}

TEST(Callers, QuitOrTermInTheConsoleOfAQuietDialogueLogsItsEnd) {
    // The console's QUIT ends the program and its TERM starts the terminal:
    // either way the quiet dialogue is over, and the connection log says so.
    const struct {
        const char* command;
        int status;
    } cases[] = {{"QUIT", 0}, {"TERM", 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        const test::StationRun run =
            test::run_station(std::string("clock 2026-03-01 12:00:00\n"
                                          "send \"RYRYRY QQ0QQ QQ0QQ DE QQ1ABC \"\n"
                                          "at 30 carrier off\n"
                                          "at 80 key \"") +
                              c.command +
                              "\" Enter\n"
                              "at 400 end\n");
        ASSERT_EQ(run.status, c.status) << run.error_output;
        EXPECT_EQ(count(keyed(run), test::heard(kFarewell)), 0u);
        EXPECT_EQ(log_lines(run), (std::vector<std::string>{
                                      "  *** CONNECTED с ---> QQ1ABC, на порту 1.",
                                      "  *** DISCONNECTED c QQ1ABC, на порту 1.",
                                  }))
            << run.file("connect.log");
    }
}

TEST(Callers, CallsignsLongerThanTheIndexKeepsAreRefused) {
    // QQ1ABC leaves mail for QQ2XYZ after his SP QQ2XYZW was refused;
    // QQ2XYZW can neither read, list, kill nor write; QQ2XYZ reads his own.
    const test::StationRun run = test::run_station(
        "clock 2026-03-01 12:00:00\n"
        "send \"RYRYRY QQ0QQ QQ0QQ DE QQ1ABC \"\n"
        "quiet 4 send \"CMD SP QQ2XYZW\\r\"\n"
        "quiet 4 send \"CMD SP QQ2XYZ\\r\"\n"
        "quiet 4 send \"\\r\\nHello=\"\n"
        "quiet 4 send \"\\r\\nFor you alone=\"\n"
        "quiet 4 send \"\\r\\n/EX=\"\n"
        "quiet 4 send \"CMD B\\r\"\n"
        "quiet 4 send \"RYRYRY QQ0QQ QQ0QQ DE QQ2XYZW \"\n"
        "quiet 4 send \"CMD LM\\r\"\n"
        "quiet 4 send \"CMD R A1\\r\"\n"
        "quiet 4 send \"CMD K A1\\r\"\n"
        "quiet 4 send \"CMD SP QQ1ABC\\r\"\n"
        "quiet 4 send \"CMD B\\r\"\n"
        "quiet 4 send \"RYRYRY QQ0QQ QQ0QQ DE QQ2XYZ \"\n"
        "quiet 4 send \"CMD RN\\r\"\n"
        "quiet 4 send \"CMD B\\r\"\n"
        "quiet 4 end\n");
    ASSERT_EQ(run.status, 3) << run.error_output;
    const std::string tx = keyed(run);
    const size_t first = tx.find(test::heard("\n  Привет, QQ1ABC... "));
    const size_t second = tx.find(test::heard("\n  Привет, QQ2XYZW... "));
    const size_t third = tx.find(test::heard("\n  Привет, QQ2XYZ... "));
    ASSERT_NE(first, std::string::npos) << tx;
    ASSERT_NE(second, std::string::npos) << tx;
    ASSERT_NE(third, std::string::npos) << tx;
    const std::string to_first = tx.substr(first, second - first);
    const std::string to_second = tx.substr(second, third - second);
    const std::string to_third = tx.substr(third);
    EXPECT_NE(
        to_first.find(test::heard(
            "BBS:...\n\rК сожалению адрес длиннее 6 знаков. Сообщение не принято.\nBBS:...\n")),
        std::string::npos)
        << to_first;
    for (const char* reply :
         {"\rНовой почты для Вас нет.\n", "\rMsg A1 не найдено.\n",
          "\rВы не можете удалять сообщение A1.\n",
          "\rК сожалению Ваш позывной длиннее 6 знаков. Сообщение не принято.\n"})
        EXPECT_NE(to_second.find(test::heard(reply)), std::string::npos) << reply << to_second;
    EXPECT_EQ(to_second.find(test::heard("For you")), std::string::npos) << to_second;
    EXPECT_EQ(to_second.find(test::heard(" Введите название")), std::string::npos) << to_second;
    EXPECT_EQ(count(to_third, test::heard("For you alone")), 1u) << to_third;

    const std::string hdr = run.file("FILES/mail.hdr");
    ASSERT_EQ(hdr.size(), 160u);
    EXPECT_EQ(hdr.substr(80, 63), record(1, 'P', 'Y', "QQ2XYZ", "QQ1ABC", "Hello").substr(0, 63));
    EXPECT_EQ(hdr.substr(143, 6), "ABC059");
    EXPECT_EQ(hdr.substr(155), "---\r\n");
    EXPECT_EQ(run.file("FILES/last.msg"), "1\r\n");
    EXPECT_EQ(run.file("MAIL/MSG1.MAI"),
              "\rR:2026-03-01/12:02MSK от:QQ0QQ Tolvinsk N:1 VERNIBOX v1.10\r\n"
              "\r\nFor you alone \r\nQQ1ABC @ QQ0QQ\r\n");
    EXPECT_EQ(run.file("MAIL/MSG2.MAI"), "");
}

TEST(Callers, ACallerWhoGoesDuringAnEntryEndsItAndHisDialogue) {
    // QQ1ABC's carrier drops after the first line of his message: the
    // entry gives him up 240 seconds after it asked for the next line, and
    // his dialogue ends with it, so QQ2XYZ is served as himself.
    const test::StationRun run = test::run_station(
        "clock 2026-03-01 12:00:00\n"
        "send \"RYRYRY QQ0QQ QQ0QQ DE QQ1ABC \"\n"
        "quiet 4 send \"CMD SP QQ2XYZ\\r\"\n"
        "quiet 4 send \"\\r\\nPlans=\"\n"
        "quiet 4 send \"\\r\\nFirst half=\"\n"
        "quiet 4 carrier off\n"
        "at 3600 send \"RYRYRY QQ0QQ QQ0QQ DE QQ2XYZ \"\n"
        "quiet 4 send \"CMD R A1\\r\"\n"
        "quiet 4 send \"CMD B\\r\"\n"
        "quiet 4 end\n");
    ASSERT_EQ(run.status, 3) << run.error_output;
    const std::string tx = keyed(run);
    EXPECT_EQ(tx.find(test::heard("First half")), std::string::npos) << tx;
    // With his signal gone, nothing is sent to him at the time limit.
    EXPECT_EQ(tx.find(test::heard(kTimeIsUp)), std::string::npos) << tx;
    EXPECT_NE(tx.find(test::heard("\n  Привет, QQ2XYZ... ")), std::string::npos) << tx;
    EXPECT_EQ(count(tx, test::heard("BBS:...")), 3u) << tx;  // before SP, R and B
    EXPECT_EQ(count(tx, test::heard(kFarewell)), 1u) << tx;
    const std::string log = run.file("connect.log");
    EXPECT_EQ(log_lines(run), (std::vector<std::string>{
                                  "  *** CONNECTED с ---> QQ1ABC, на порту 1.",
                                  "  *** DISCONNECTED c QQ1ABC, на порту 1.",
                                  "  *** CONNECTED с ---> QQ2XYZ, на порту 1.",
                                  "  *** DISCONNECTED c QQ2XYZ, на порту 1.",
                              }))
        << log;
    // The next line was asked for just before 12:02; the limit runs out
    // 240 seconds later, and the dialogue ends right then.
    EXPECT_EQ(log.substr(log.find("\r\n") + 2, 24), "Sun Mar  1 12:05:52 2026") << log;
    // Nothing of the unfinished message is left to read, and its number is
    // the next message's.
    EXPECT_EQ(run.file("FILES/last.msg"), "0\r\n");
    EXPECT_EQ(run.file("MAIL/MSG1.MAI"), "");
}

}  // namespace
