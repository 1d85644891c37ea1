// The mailbox end to end: the console at the keyboard and a caller on the
// air, checked on the screen, the keying lines and the store's files.
#include <gtest/gtest.h>

#include "support/station_run.h"

namespace {

using test::utf8;

bool shows(const test::ScreenDump& d, const std::string& text) {
    for (const std::string& row : d.rows)
        if (row.find(text) != std::string::npos) return true;
    return false;
}

TEST(ConsoleSession, LeavesAMessageListsItAndQuits) {
    const test::StationRun run = test::run_station("console_entry.scn");
    ASSERT_EQ(run.status, 0) << run.error_output;  // QUIT
    ASSERT_EQ(run.dumps.size(), 3u);
    EXPECT_TRUE(shows(run.dumps[0], utf8(u8"Сообщение A1 сохранено для QQ1AA.")));
    EXPECT_EQ(run.dumps[0].text(24, 9, 12), utf8(u8" >>>>>>>>>  "));
    EXPECT_TRUE(shows(run.dumps[1], "  A1  PN  QQ1AA   QQ0QQ   QQ0QQ     Test subject"));

    const std::string hdr = run.file("FILES/mail.hdr");
    ASSERT_EQ(hdr.size(), 160u);
    EXPECT_EQ(hdr.substr(80, 63),
              "  1PNQQ1AA QQ0QQ QQ0QQ Test subject                            ");
    EXPECT_EQ(hdr.substr(143, 6), "ABC059");  // the BID: prefix and day of the year
    EXPECT_EQ(hdr.substr(155, 5), "---\r\n");
    EXPECT_EQ(run.file("FILES/last.msg"), "1\r\n");
    const std::string body = run.file("MAIL/MSG1.MAI");
    // The store is code page 866, as the literals of this file are.
    EXPECT_EQ(body,
              "\rR:2026-03-01/12:00MSK от:QQ0QQ Tolvinsk N:1 VERNIBOX v1.10\r\n"
              "\r\nHello there\r\nQQ0QQ @ QQ0QQ\r\n");
    // QUIT leaves the lines released.
    ASSERT_FALSE(run.trace.empty());
    EXPECT_EQ(run.trace.back().value, 0);
}

}  // namespace

namespace {

TEST(RemoteDialogue, ACallerLeavesAMessageAndSaysGoodbye) {
    const test::StationRun run = test::run_station("remote_session.scn");
    ASSERT_EQ(run.status, 3) << run.error_output;
    // What the caller received, shown in Latin as a receiver with the Latin
    // display shows it.
    for (const char* piece : {"QQ1ABC", "BBS:...", "VERNIBOX v1.10", "Hello sysop"})
        EXPECT_NE(run.tx.find(piece), std::string::npos) << piece << "\n" << run.tx;
    EXPECT_LT(run.tx.find("VERNIBOX"), run.tx.find("Hello sysop"));

    const std::string hdr = run.file("FILES/mail.hdr");
    ASSERT_EQ(hdr.size(), 160u);
    EXPECT_EQ(hdr.substr(80, 63),
              "  1PNQQ0QQ       QQ1ABCHello sysop                             ");
    const std::string body = run.file("MAIL/MSG1.MAI");
    EXPECT_NE(body.find("\r\n\r\nFirst line \r\nQQ1ABC @ QQ0QQ\r\n"), std::string::npos) << body;

    // Back in the main loop, with the caller's carrier still on the air:
    // the status line shows the waiting text, no longer with the caller.
    ASSERT_FALSE(run.dumps.empty());
    const test::ScreenDump& d = run.dumps.front();
    EXPECT_EQ(d.rows[24].find(utf8(u8" -----------   BBS ждет вызова для connect --------- ")), 9u);
    EXPECT_EQ(run.trace.back().value, 0);
    const std::string log = run.file("connect.log");
    EXPECT_NE(log.find("CONNECTED"), std::string::npos);
    EXPECT_NE(log.find("DISCONNECTED c QQ1ABC"), std::string::npos) << log;
}

}  // namespace

namespace {

size_t count(const std::string& s, const std::string& piece) {
    size_t n = 0;
    for (size_t at = s.find(piece); at != std::string::npos; at = s.find(piece, at + 1)) ++n;
    return n;
}

TEST(RemoteDialogue, TheAddresseeReadsKillsAndFindsNothingMore) {
    const test::StationRun run = test::run_station("two_callers.scn");
    ASSERT_EQ(run.status, 3) << run.error_output;
    // The second caller is greeted with its new mail, reads it once, and
    // the second RN and the LM after the kill find nothing.
    const size_t second = run.tx.find("QQ2XYZ... ");
    ASSERT_NE(second, std::string::npos) << run.tx;
    const std::string to_second = run.tx.substr(second);
    EXPECT_NE(to_second.find("  A1  PN  QQ2XYZ          QQ1ABC    For you"), std::string::npos)
        << to_second;
    EXPECT_EQ(count(to_second, "Hello QQ2XYZ"), 1u) << to_second;
    // "Новой почты для Вас нет." as the Latin display prints it.
    EXPECT_EQ(count(to_second, utf8(u8"Nowoj poчty dlя Was net.")), 2u) << to_second;

    const std::string hdr = run.file("FILES/mail.hdr");
    ASSERT_EQ(hdr.size(), 160u);
    EXPECT_EQ(hdr.substr(80, 5), "  1PK");  // read, then killed
    EXPECT_EQ(run.file("FILES/last.msg"), "1\r\n");
    const std::string log = run.file("connect.log");
    EXPECT_EQ(count(log, "DISCONNECTED"), 2u) << log;
}

}  // namespace

namespace {

TEST(RemoteDialogue, AFullDiskIsToldAndTheMailboxGoesOn) {
    const test::StationRun run = test::run_station(
        "clock 2026-03-01 12:00:00\n"
        "listen cyrillic\n"
        "send \"RYRYRY QQ0QQ QQ0QQ DE QQ1ABC \"\n"
        "quiet 4 send \"CMD SP QQ2BB\\r\"\n"
        "quiet 4 send \"\\r\\nFirst=\"\n"
        "quiet 4 send \"\\r\\nLine one=\"\n"
        "quiet 4 send \"\\r\\n/EX=\"\n"
        "quiet 4 disk full\n"
        "quiet 4 send \"CMD SP QQ2BB\\r\"\n"
        "quiet 4 send \"\\r\\nSecond=\"\n"
        "quiet 4 disk free\n"
        "quiet 4 send \"CMD SP QQ2BB\\r\"\n"
        "quiet 4 send \"\\r\\nThird=\"\n"
        "quiet 4 send \"\\r\\nLine three=\"\n"
        "quiet 4 send \"\\r\\n/EX=\"\n"
        "quiet 4 send \"CMD B\\r\"\n"
        "quiet 4 end\n");
    ASSERT_EQ(run.status, 3) << run.error_output;
    const std::string saved = utf8(u8"сохранено для");
    const std::string lost = utf8(u8"не сохранено: ошибка записи.");
    const size_t first = run.tx.find(saved);
    const size_t second = run.tx.find(lost);
    ASSERT_NE(second, std::string::npos) << run.tx;
    EXPECT_LT(first, second) << run.tx;
    EXPECT_NE(run.tx.find(saved, second + lost.size()), std::string::npos) << run.tx;
    EXPECT_NE(run.tx.find(utf8(u8"Работа окончена")), std::string::npos) << run.tx;

    // The message that was not saved left nothing; the next one took its number.
    const std::string hdr = run.file("FILES/mail.hdr");
    ASSERT_EQ(hdr.size(), 240u);
    EXPECT_EQ(hdr.substr(80, 22), "  1PNQQ2BB       QQ1AB");
    EXPECT_EQ(hdr.substr(160, 28), "  2PNQQ2BB       QQ1ABCThird");
    EXPECT_EQ(run.file("FILES/last.msg"), "2\r\n");
    EXPECT_NE(run.file("MAIL/MSG2.MAI").find("\r\nLine three \r\nQQ1ABC @ QQ0QQ\r\n"),
              std::string::npos);
    EXPECT_EQ(run.file("MAIL/MSG2.TMP"), "");
    EXPECT_NE(run.file("connect.log").find("DISCONNECTED c QQ1ABC"), std::string::npos);
}

}  // namespace
