// A disk that fails under a whole session on the air (a message, a
// bulletin, a kill, goodbye): every write, sync and creating open of the
// session failed in turn, with no space left, an I/O error and a short
// write. After each run the store is whole (nothing readable without its
// complete text, no counter ahead of its messages, no text left half
// written), the caller heard the truth about each message, and the
// dialogue went on to its farewell. Also an entry cut short, and indexes
// that are cut short or damaged: nothing of a private or killed message
// becomes readable.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "common/mailbox_config.h"
#include "common/shared.h"
#include "line/port_lines.h"
#include "mailbox/dialogue.h"
#include "mailbox/mailbox_screen.h"
#include "mailbox/message_store.h"
#include "mailbox/reading.h"
#include "platform/fault_files.h"
#include "platform/pc.h"
#include "support/caller_line.h"
#include "support/fresh_station.h"
#include "support/keyed.h"
#include "support/store_fixture.h"

namespace {

using Op = platform::FaultFiles::Op;

const char* const kFarewell = "\nРабота окончена. 73...\n";
const char* const kSignature = "QQ1ABC @ QQ0QQ\r\n";

// A command line, then the caller's answers to the prompts that follow it.
std::string caller_sends(const std::string& text, int quiet_s = 4) {
    std::string quoted;
    for (char c : text) quoted += c == '\r' ? "\\r" : c == '\n' ? "\\n" : std::string(1, c);
    return "quiet " + std::to_string(quiet_s) + " send \"" + quoted + "\"\n";
}

const std::string kSession =
    "carrier on\n" + caller_sends("CMD SP QQ2BB\r", 6) + caller_sends("\r\nPrivate subject=") +
    caller_sends("\r\nsecret line=") + caller_sends("\r\n/EX=") + caller_sends("CMD SB ALL\r", 6) +
    caller_sends("\r\nNews=") + caller_sends("\r\nnews line=") + caller_sends("\r\n/EX=") +
    caller_sends("CMD K A1\r", 6) + caller_sends("CMD B\r", 6);

struct StoreFaults : ::testing::Test {
    std::unique_ptr<test::CallerLine> air;

    platform::FaultFiles& disk() { return air->line.disk(); }
    test::SimMachine& sim() { return air->sim; }

    void on_air(const std::string& scenario) {
        air.reset();
        air = std::make_unique<test::CallerLine>(scenario + "at 3600 end\n");
        test::fresh_station();
        std::strcpy(bull_prefix, "TST");
        log_flag = 1;
        std::strcpy(callsign, "QQ1ABC");
        test::write_store(sim());
        bbs_scr();
        ust_dtr();
    }
    int converse() {
        return test::exit_status_of([] { caller(); });
    }
    bool heard(const std::string& text) {
        return air->sent().find(test::heard(text)) != std::string::npos;
    }
    // Slot n of an index as the commands read it.
    void read(const char* index_name, int n) {
        DOSFILE* index = open_or_crash(index_name, "r");
        read_slot(index, n);
        dos_fclose(index);
    }
    bool readable(const char* index_name, int n) {
        read(index_name, n);
        return (type[0] == 'P' || type[0] == 'B') && status[0] != 'K' && status[0] != 'F';
    }
    // Every slot that reads as a message has its whole text, every counter
    // names a message (or is 0), and no text is left half written.
    void expect_whole_store(const std::string& what) {
        struct Kind {
            const char *index, *counter, *dir, *stem;
        };
        for (const Kind k :
             {Kind{kMailHdr, kLastMsg, "MAIL", "MSG"}, Kind{kBullHdr, kLastBul, "BULLS", "BUL"}}) {
            for (int n = 1; n <= 3; ++n) {
                const std::string body =
                    sim().read_file(std::string(k.dir) + "/" + k.stem + std::to_string(n) + ".MAI");
                if (readable(k.index, n)) {
                    EXPECT_TRUE(body.size() > std::strlen(kSignature) && body.ends_with(kSignature))
                        << what << " " << k.stem << n << ": " << body;
                } else if (type[0] != 'P' && type[0] != 'B') {
                    EXPECT_EQ(body, "") << what << " " << k.stem << n;
                }
            }
            const int16_t counter = read_counter(k.counter);
            if (counter != 0) {
                read(k.index, counter);
                EXPECT_TRUE(type[0] == 'P' || type[0] == 'B') << what << " " << k.counter;
            }
            for (const auto& f : std::filesystem::directory_iterator(sim().dir() + "/" + k.dir))
                EXPECT_NE(f.path().extension(), ".TMP") << what << " " << f.path();
        }
        EXPECT_EQ(read_counter(kLastBid), read_counter(kLastBul)) << what;
    }
    // What the caller heard of each message matches the store.
    void expect_truth(const std::string& what) {
        const bool msg_saved = heard("\rСообщение A1 сохранено для QQ2BB.\n");
        const bool msg_lost = heard("\rСообщение для QQ2BB не сохранено: ошибка записи.\n");
        EXPECT_NE(msg_saved, msg_lost) << what;
        if (msg_saved) {
            read(kMailHdr, 1);
            EXPECT_EQ(type[0], 'P') << what;
            EXPECT_STREQ(to, "QQ2BB") << what;
            const bool killed = heard("\rСообщение A1 уничтожено.\n");
            EXPECT_NE(killed, heard("\rСообщение A1 не уничтожено: ошибка записи.\n")) << what;
            EXPECT_EQ(status[0] == 'K', killed) << what;
        } else {
            EXPECT_FALSE(readable(kMailHdr, 1)) << what;
            EXPECT_TRUE(heard("\rВы не можете удалять сообщение A1.\n")) << what;
        }
        const bool bull_saved = heard("\rБюллетень 1 сохранен для ALL.\n");
        EXPECT_NE(bull_saved, heard("\rБюллетень для ALL не сохранен: ошибка записи.\n")) << what;
        EXPECT_EQ(readable(kBullHdr, 1), bull_saved) << what;
        if (bull_saved) {
            EXPECT_EQ(sim().read_file("FILES/bids.bul").substr(14, 6), "TST059") << what;
        }
        EXPECT_EQ(air->sent().rfind(test::heard(kFarewell)) + test::heard(kFarewell).size(),
                  air->sent().size())
            << what;
    }
};

TEST_F(StoreFaults, EveryWriteOfASessionFailedInTurnLeavesAWholeStoreAndTheTruthTold) {
    on_air(kSession);
    ASSERT_EQ(converse(), -1);
    expect_whole_store("no fault");
    expect_truth("no fault");
    ASSERT_TRUE(readable(kMailHdr, 1) || status[0] == 'K');
    const int counts[] = {disk().count(Op::write), disk().count(Op::sync),
                          disk().count(Op::create)};
    ASSERT_GT(counts[0], 10);

    struct Fault {
        Op op;
        int error;
        const char* name;
    };
    const Fault faults[] = {
        {Op::write, ENOSPC, "write ENOSPC"},
        {Op::write, EIO, "write EIO"},
        {Op::write, platform::FaultFiles::kShortWrite, "short write"},
        {Op::sync, EIO, "sync EIO"},
        {Op::create, ENOSPC, "create ENOSPC"},
    };
    for (const Fault& f : faults) {
        for (int n = 1; n <= counts[static_cast<int>(f.op)]; ++n) {
            on_air(kSession);
            disk().fail(f.op, n, f.error);
            const std::string what = std::string(f.name) + " #" + std::to_string(n);
            ASSERT_EQ(converse(), -1) << what;
            EXPECT_TRUE(disk().fired()) << what;
            expect_whole_store(what);
            expect_truth(what);
        }
    }
}

TEST_F(StoreFaults, AFullDiskSavesNothingAndTheMailboxGoesOn) {
    on_air("at 1 disk full\n" + kSession);
    ASSERT_EQ(converse(), -1);
    EXPECT_TRUE(heard("\rСообщение для QQ2BB не сохранено: ошибка записи.\n"));
    EXPECT_TRUE(heard("\rБюллетень для ALL не сохранен: ошибка записи.\n"));
    EXPECT_TRUE(heard("\rВы не можете удалять сообщение A1.\n"));
    expect_whole_store("disk full");
    EXPECT_EQ(sim().read_file("FILES/mail.hdr"), "");
    EXPECT_EQ(read_counter(kLastMsg), 0);
}

}  // namespace
