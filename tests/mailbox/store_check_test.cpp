// The store check on a table of damaged stores: what each reports, and that
// a repair leaves a clean store that keeps every text a record names.
#include "mailbox/store_check.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "support/store_fixture.h"

namespace {

namespace fs = std::filesystem;

// Slot n of an index: record text and CR LF.
std::string slot(int n, char type, char status, const char* to = "QQ1ABC",
                 const char* from = "QQ2DEF") {
    // The record text has 78 characters, so a slot comes to 80 bytes. The number is written into
    // the record and has to agree with the place index_of gives it.
    return test::record_text(n, type, status, to, "", from, "HELLO") + "\r\n";
}

// An index of the given slots after an empty slot 0.
std::string index_of(const std::vector<std::string>& slots) {
    // The first string given lands in slot 1 at byte 80, the next in slot 2 at byte 160. index_of
    // does not look at the numbers inside, which lets a case put record 7 into slot 1.
    std::string bytes(80, '\0');
    for (const std::string& s : slots) bytes += s;
    return bytes;
}

const std::string kText = "\rR:2026-03-01/12:34MSK от:QQ0QQ Tolvinsk N:1\r\n\r\nHI\r\n";
// An entry is 14 bytes, twelve characters and CR LF. The list begins with an empty entry of 14
// zeros, so this one is entry 1.
const std::string kBid = std::string(test::kFixtureBid) + "\r\n";

// A clean store with personal message 1, bulletin 1 and its BID.
std::map<std::string, std::string> clean_store() {
    // The parts depend on each other: each record has its text, the counters agree with the
    // highest numbers, and the BID belongs to bulletin 1. A case that changes one part must adjust
    // the others unless their disagreement is the fault it wants reported.
    return {
        {"FILES/mail.hdr", index_of({slot(1, 'P', 'N')})},
        {"FILES/bull.hdr", index_of({slot(1, 'B', '$', "ALL")})},
        {"FILES/last.msg", "1\r\n"},
        {"FILES/last.bul", "1\r\n"},
        {"FILES/last.bid", "1\r\n"},
        {"FILES/bids.bul", std::string(14, '\0') + kBid},
        {"MAIL/MSG1.MAI", kText},
        {"BULLS/BUL1.MAI", kText},
    };
}

// One row of the table. harm changes the map of files before anything is written to disk, so the
// test still knows what each file held when it compares after the repair.
struct Damage {
    // Becomes part of the test's name, so it must be unique and made of letters, digits and
    // underscores only.
    const char* name;
    std::function<void(std::map<std::string, std::string>&)> harm;
    // The number of entries counts as well: a further line in the report fails the test, and an
    // empty list means that the store must pass as it is.
    std::vector<std::string> found;  // the start of each line reported, in order
    // After the repair: file -> its content, or "-" where it is gone.
    std::map<std::string, std::string> after;
};

struct StoreCheck : ::testing::TestWithParam<Damage> {
    std::string dir;
    void SetUp() override {
        // mkdtemp writes the name it chose over the X letters, so this has to be a writable array
        // and not a pointer to a literal.
        char name[] = "/tmp/vernibox-check-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        dir = name;
    }
    void TearDown() override { fs::remove_all(dir); }
    void lay(const std::map<std::string, std::string>& files) {
        // An ofstream does not create folders, so they have to exist before the files are written.
        for (const char* folder : {"FILES", "MAIL", "BULLS"})
            fs::create_directory(dir + "/" + folder);
        // A name "-FOLDER" takes that folder away.
        for (const auto& [name, bytes] : files) {
            if (name[0] == '-') continue;
            std::ofstream out(dir + "/" + name, std::ios::binary);
            out << bytes;
        }
        // Folders are taken away last, after the files are written, and whatever was laid in them
        // goes too.
        for (const auto& entry : files)
            if (entry.first[0] == '-') fs::remove_all(dir + "/" + entry.first.substr(1));
    }
    std::string read(const std::string& name) {
        std::ifstream in(dir + "/" + name, std::ios::binary);
        // A missing file reads as "-", which keeps it apart from an empty one, as the EmptyText
        // case needs.
        if (!in) return "-";
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    std::vector<std::string> run(bool repair) {
        std::vector<std::string> lines;
        const int found = store_check::check(dir, store_check::Limits{}, repair,
                                             [&](const std::string& l) { lines.push_back(l); });
        // The number returned must agree with the lines reported, in a checking run as well as in
        // a repairing one.
        EXPECT_EQ(size_t(found), lines.size());
        return lines;
    }
};

TEST(StoreCheckClean, ACleanStoreReportsNothing) {
    char name[] = "/tmp/vernibox-check-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    for (const char* folder : {"FILES", "MAIL", "BULLS"})
        fs::create_directory(std::string(name) + "/" + folder);
    for (const auto& [file, bytes] : clean_store())
        std::ofstream(std::string(name) + "/" + file, std::ios::binary) << bytes;
    int lines = 0;
    EXPECT_EQ(store_check::check(name, {}, false, [&](const std::string&) { ++lines; }), 0);
    EXPECT_EQ(lines, 0);
    fs::remove_all(name);
}

TEST_P(StoreCheck, ReportsEachFaultAndRepairsItConservatively) {
    const Damage& d = GetParam();
    std::map<std::string, std::string> files = clean_store();
    d.harm(files);
    lay(files);
    // Three runs in a row: the first only reports, the second repairs, the third must find
    // nothing. The second must report as many faults as the first, so a checking run that changed
    // the store would show up here.
    const std::vector<std::string> found = run(false);
    std::string all;
    for (const std::string& line : found) all += line + "\n";
    // Has to stop the test on a mismatch, because the loop below uses one index for both lists.
    ASSERT_EQ(found.size(), d.found.size()) << all;
    for (size_t i = 0; i < found.size(); ++i)
        EXPECT_EQ(found[i].compare(0, d.found[i].size(), d.found[i]), 0) << found[i];
    const std::vector<std::string> repaired = run(true);
    EXPECT_EQ(repaired.size(), d.found.size());
    for (const std::string& line : repaired)
        EXPECT_NE(line.find("; repaired: "), std::string::npos) << line;
    EXPECT_TRUE(run(false).empty());
    // Only files named by the row are compared. Changes to others go unnoticed here, apart from
    // the text of message 1 below.
    for (const auto& [file, content] : d.after) EXPECT_EQ(read(file), content) << file;
    // Every text a record named is still there.
    if (files.count("MAIL/MSG1.MAI") && !d.after.count("MAIL/MSG1.MAI")) {
        EXPECT_EQ(read("MAIL/MSG1.MAI"), files["MAIL/MSG1.MAI"]);
    }
}

// An unused slot, needed to fill a gap so that a later record lands at the offset its number calls
// for.
const std::string kEmpty(80, '\0');

INSTANTIATE_TEST_SUITE_P(
    Damaged, StoreCheck,
    ::testing::Values(
        Damage{"ShortSlot",
               [](auto& f) { f["FILES/mail.hdr"] += slot(2, 'P', 'N').substr(0, 30); },
               {"FILES/mail.hdr slot 2: short"},
               {{"FILES/mail.hdr", index_of({slot(1, 'P', 'N')})}}},
        Damage{"GarbledSlotBecomesKilledAndItsTextIsKeptAside",
               [](auto& f) {
                   // 12 characters, 66 x and CR LF make 80 bytes. The slot has its full length, so
                   // it is the contents that must give it away and not a short read.
                   f["FILES/mail.hdr"] += "  2PN\nQQ1ABC" + std::string(66, 'x') + "\r\n";
                   // With its slot garbled this text has no record left, hence the second fault.
                   // The repair renames it to .OLD and does not delete it.
                   f["MAIL/MSG2.MAI"] = kText;
               },
               {"FILES/mail.hdr slot 2: garbled", "MAIL/MSG2.MAI: no record names it"},
               {{"MAIL/MSG2.MAI", "-"}, {"MAIL/MSG2.OLD", kText}}},
        Damage{"WrongNumberInASlot",
               [](auto& f) { f["FILES/mail.hdr"] = index_of({slot(7, 'P', 'N')}); },
               {"FILES/mail.hdr slot 1: garbled", "MAIL/MSG1.MAI: no record names it"},
               {{"MAIL/MSG1.MAI", "-"}, {"MAIL/MSG1.OLD", kText}}},
        Damage{"RecordInSlotZero",
               [](auto& f) { f["FILES/mail.hdr"].replace(0, 80, slot(0, 'P', 'N')); },
               {"FILES/mail.hdr slot 0: holds something"},
               {{"FILES/mail.hdr", index_of({slot(1, 'P', 'N')})}}},
        Damage{"MissingText",
               [](auto& f) { f.erase("MAIL/MSG1.MAI"); },
               {"FILES/mail.hdr slot 1: its text MAIL/MSG1.MAI is missing"},
               {{"FILES/mail.hdr", index_of({slot(1, 'P', 'K')})}}},
        Damage{"EmptyText",
               [](auto& f) { f["BULLS/BUL1.MAI"] = ""; },
               {"FILES/bull.hdr slot 1: its text BULLS/BUL1.MAI is empty"},
               {{"FILES/bull.hdr", index_of({slot(1, 'B', 'K', "ALL")})}, {"BULLS/BUL1.MAI", ""}}},
        Damage{"KilledRecordNeedsNoText",
               [](auto& f) {
                   f["FILES/mail.hdr"] = index_of({slot(1, 'P', 'N'), slot(2, 'P', 'K')});
                   // Raised along with the second record so that the counter gives no fault of its
                   // own, and the text absent for slot 2 is all that is being tried.
                   f["FILES/last.msg"] = "2\r\n";
               },
               {},
               {}},
        Damage{"TextOfAnUnfinishedEntry",
               [](auto& f) {
                   // 5 + 75 characters fill the slot, but it has neither the end mark nor CR LF.
                   // The slot itself is not reported, only the text that no record names.
                   f["FILES/mail.hdr"] += "  2KK" + std::string(75, ' ');
                   f["FILES/last.msg"] = "2\r\n";
                   f["MAIL/MSG2.MAI"] = kText;
                   // The name .OLD is already taken, so the text set aside must become .OLD1 and
                   // the older one must keep its content.
                   f["MAIL/MSG2.OLD"] = "older";
               },
               {"MAIL/MSG2.MAI: no record names it"},
               {{"MAIL/MSG2.OLD", "older"}, {"MAIL/MSG2.OLD1", kText}}},
        Damage{"TheTextOfAnEntryUnderWayIsNoFault",
               [](auto& f) {
                   // The same start as in the case above but closed with --- and CR LF. Together
                   // with a .TMP text it is accepted, and the repair must leave that text alone.
                   f["FILES/mail.hdr"] += "  2KK" + std::string(70, ' ') + "---\r\n";
                   f["MAIL/MSG2.TMP"] = kText;
               },
               {},
               {{"MAIL/MSG2.TMP", kText}}},
        Damage{"CounterNotANumber",
               [](auto& f) { f["FILES/last.msg"] = "-4\r\n"; },
               {"FILES/last.msg: holds \"-4\", not a number"},
               {{"FILES/last.msg", "1\r\n"}}},
        Damage{"CounterWithBlanksAroundItIsFine",
               [](auto& f) { f["FILES/last.msg"] = " 1 \r\n"; },
               {},
               {{"FILES/last.msg", " 1 \r\n"}}},
        Damage{"CounterAboveItsLimit",
               [](auto& f) { f["FILES/last.bul"] = "200\r\n"; },
               {"FILES/last.bul: holds 200, above"},
               {{"FILES/last.bul", "1\r\n"}}},
        Damage{"CounterBehindTheHighestNumber",
               [](auto& f) {
                   // The empty slot 2 puts the third record at byte 240. The highest number is
                   // therefore 3 although only two messages exist, and the repair sets the counter
                   // to 3, not to 2.
                   f["FILES/mail.hdr"] = index_of({slot(1, 'P', 'N'), kEmpty, slot(3, 'P', 'Y')});
                   f["MAIL/MSG3.MAI"] = kText;
                   f["FILES/last.msg"] = "0\r\n";
               },
               {"FILES/last.msg: holds 0, behind the highest number in use 3"},
               {{"FILES/last.msg", "3\r\n"}}},
        Damage{"CounterOfARingThatStartedAgainIsFine",
               [](auto& f) {
                   // The counter stays at 1 while number 2 is in use. Standing below the highest
                   // number is no fault here, unlike the 0 of the case above, because numbers may
                   // have started again from 1.
                   f["FILES/mail.hdr"] = index_of({slot(1, 'P', 'N'), slot(2, 'P', 'Y')});
                   f["MAIL/MSG2.MAI"] = kText;
               },
               {},
               {}},
        Damage{"MissingCounter",
               [](auto& f) { f.erase("FILES/last.bid"); },
               {"FILES/last.bid: missing"},
               {{"FILES/last.bid", "1\r\n"}}},
        Damage{"BidWithoutABulletin",
               [](auto& f) { f["FILES/bids.bul"] += "TST059123401\r\n"; f["FILES/last.bid"] = "2\r\n"; },
               {"FILES/bids.bul entry 2: TST059123401 names no bulletin"},
               {{"FILES/bids.bul", std::string(14, '\0') + kBid + std::string(14, '\0')},
                {"FILES/last.bid", "2\r\n"}}},
        Damage{"GarbledBidList",
               [](auto& f) { f["FILES/bids.bul"] += "TST05\n"; },
               {"FILES/bids.bul entry 2: short"},
               {{"FILES/bids.bul", std::string(14, '\0') + kBid}}},
        Damage{"MissingFolder",
               [](auto& f) {
                   f.erase("BULLS/BUL1.MAI");
                   // Index, BID list and both counters are emptied as well, so that the absent
                   // folder is the only fault left to report.
                   f["FILES/bull.hdr"] = "";
                   f["FILES/bids.bul"] = "";
                   f["FILES/last.bul"] = f["FILES/last.bid"] = "0\r\n";
                   // The leading minus tells lay() to remove the folder; no file of this name is
                   // written.
                   f["-BULLS"] = "";
               },
               {"BULLS/: missing"},
               {}}),
    [](const ::testing::TestParamInfo<Damage>& info) { return std::string(info.param.name); });

}  // namespace
