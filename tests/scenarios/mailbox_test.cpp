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

TEST(Console, LeavesAMessageListsItAndQuits) {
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
    EXPECT_EQ(body, "\rR:2026-03-01/12:00MSK от:QQ0QQ Tolvinsk N:1 VERNIBOX v1.10\r\n"
                    "\r\nHello there\r\nQQ0QQ @ QQ0QQ\r\n");
    // QUIT leaves the lines released.
    ASSERT_FALSE(run.trace.empty());
    EXPECT_EQ(run.trace.back().value, 0);
}

}  // namespace
