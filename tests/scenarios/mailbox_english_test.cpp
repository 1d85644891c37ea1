// The mailbox end to end in English: the console, a caller on the air, one
// who falls silent and two callers, checked on what was keyed, the screen and the store's
// files against a table of the English texts; and a station made in
// Russian that speaks English and then Russian again keeps its store,
// its connection log and its logbook.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "support/shell.h"
#include "support/station_run.h"

namespace {

namespace fs = std::filesystem;

bool shows(const test::ScreenDump& d, const std::string& text) {
    for (const std::string& row : d.rows)
        if (row.find(text) != std::string::npos) return true;
    return false;
}

size_t count(const std::string& s, const std::string& piece) {
    size_t n = 0;
    for (size_t at = s.find(piece); at != std::string::npos; at = s.find(piece, at + 1)) ++n;
    return n;
}

// The English texts of the table as the station sends and shows them.
const char kHeader[] = " MSG  TS  TO        BBS    FROM    -------------- SUBJECT  ------------- ";
const char kFarewell[] = "\nSESSION ENDED. 73 AND GOOD DX...\n";
const char kNoMail[] = "\rNO NEW MAIL FOR YOU.\n";

// A caller who writes in capitals, as RTTY operators do, goes through the
// commands whose replies are texts of the mailbox.
const char kCallerSession[] =
    "clock 2026-03-01 12:00:00\n"
    "send \"RYRYRY QQ0QQ QQ0QQ DE QQ1ABC \"\n"
    "quiet 4 send \"CMD H\\r\"\n"
    "quiet 4 send \"CMD I\\r\"\n"
    "quiet 4 send \"CMD SP QQ0QQ\\r\"\n"
    "quiet 4 send \"\\r\\nHELLO SYSOP=\"\n"
    "quiet 4 send \"\\r\\nFIRST LINE=\"\n"
    "quiet 4 send \"\\r\\n/EX=\"\n"
    "quiet 4 send \"CMD SB ALL\\r\"\n"
    "quiet 4 send \"\\r\\nNEWS=\"\n"
    "quiet 4 send \"\\r\\nNO QRM TODAY=\"\n"
    "quiet 4 send \"\\r\\n/EX=\"\n"
    "quiet 4 send \"CMD R 1\\r\"\n"
    "quiet 4 send \"CMD R 7\\r\"\n"
    "quiet 4 send \"CMD K 7\\r\"\n"
    "quiet 4 send \"CMD S QQ1ABCDEF\\r\"\n"
    "quiet 4 send \"CMD XYZ\\r\"\n"
    "quiet 4 send \"CMD L\\r\"\n"
    "quiet 4 send \"N\\r\"\n"
    "quiet 4 send \"CMD B\\r\"\n"
    "quiet 4 dump\n";

struct Case {
    const char* name;
    std::string scenario;
    int status;                                               // how the run ends
    std::vector<std::string> sent;                            // keyed, in this order
    bool capitals;                                            // nothing keyed in small letters
    std::vector<std::pair<size_t, std::string>> shown;        // dump, text on it (UTF-8)
    std::vector<std::pair<std::string, std::string>> stored;  // file, bytes in it
};

TEST(MailboxInEnglish, SaysEveryReplyInEnglishAndStoresAsInRussian) {
    const Case cases[] = {
        {"the console",
         "console_entry.scn",
         0,
         {},
         true,
         {{0, "Hello QQ0QQ! This is the personal BBS of QQ0QQ."},
          {0, "Looking for new mail for you."},
          {0, "Command >"},
          {0, "Subject >"},
          {0, "Enter text, end with /EX"},
          {0, "MSG A1 SAVED FOR QQ1AA."},
          {0, "         >>>>>>>>>   BBS under the control of the Sysop   <<<<<<<<< "},
          {1, kHeader},
          {1, "  A1  PN  QQ1AA   QQ0QQ   QQ0QQ     Test subject"}},
         // The record and the routing line are the store's, whatever the
         // language.
         {{"FILES/mail.hdr", "  1PNQQ1AA QQ0QQ QQ0QQ Test subject                            "},
          {"MAIL/MSG1.MAI",
           "\rR:2026-03-01/12:00MSK от:QQ0QQ Tolvinsk N:1 VERNIBOX v1.10\r\n"
           "\r\nHello there\r\nQQ0QQ @ QQ0QQ\r\n"}}},
        {"a caller",
         kCallerSession,
         3,
         {"\n  HELLO QQ1ABC... THIS IS THE PERSONAL BBS OF QQ0QQ.\n",
          "WELCOME TO THIS PERSONAL RTTY MAILBOX.\nCOMMANDS: CMD H - HELP, CMD B - BYE.",
          kNoMail,
          "BBS:...\n",
          "SEND EACH COMMAND AS CMD, SPACE, THE COMMAND AND RETURN (OR A COMMA).",
          "PERSONAL RTTY MAILBOX RUNNING VERNIBOX.",
          "\r SUBJECT: ",
          "\rENTER TEXT, END WITH /EX=\r\n",
          "\rMSG A1 SAVED FOR QQ0QQ.\n",
          "\rBULLETIN 1 SAVED FOR ALL.\n",
          "\rBULL 1\n",
          "\rTO: ALL AT QQ0QQ\n",
          "\rFROM: QQ1ABC AT ",
          "\rSUBJECT: NEWS\n",
          "\rDATE: ",
          "NO QRM TODAY",
          "\rBULL 7 NOT FOUND.\n",
          "\rYOU MAY NOT KILL BULLETIN 7.\n",
          "\rSORRY, THE ADDRESS IS LONGER",
          "\rSORRY, UNKNOWN COMMAND: XYZ\rSEND HELP FOR A LIST OF COMMANDS.\n",
          std::string("\r") + kHeader + "\n",
          "   1  B  ALL             QQ1ABC    NEWS",
          "\rMORE ? : ",
          kFarewell},
         true,
         {{0, "          -----------   BBS is waiting for connect ---------- "}},
         {{"FILES/bull.hdr", "  1B$ALL         QQ1ABCNEWS"},
          {"BULLS/BUL1.MAI", "\r\nNO QRM TODAY \r\nQQ1ABC @ QQ0QQ\r\n"},
          {"MAIL/MSG1.MAI", "MSK от:QQ0QQ Tolvinsk N:1 VERNIBOX v1.10\r\n"},
          {"connect.log", " *** CONNECTED with ---> QQ1ABC, on port 1.\r\n"},
          {"connect.log", " *** DISCONNECTED from QQ1ABC, on port 1.\r\n"}}},
        {"a caller who falls silent",
         "clock 2026-03-01 12:00:00\n"
         "send \"RYRYRY QQ0QQ QQ0QQ DE QQ1ABC \"\n"
         "quiet 4 send \"CMD LN\\r\"\n"
         "quiet 4 carrier on\n"
         "at 600 end\n",
         3,
         {kNoMail, "BBS:...\n", "TIME IS UP...\n", kFarewell},
         true,
         {},
         {{"connect.log", " *** DISCONNECTED from QQ1ABC, on port 1.\r\n"}}},
        {"two callers",
         "two_callers.scn",
         3,
         {"\rMSG A1 SAVED FOR QQ2XYZ.\n", kFarewell, "HELLO QQ2XYZ...", "\rMSG A1\n",
          "Hello QQ2XYZ", kNoMail, "\rMSG A1 KILLED.\n", kNoMail, kFarewell},
         false,
         {},
         {{"FILES/mail.hdr", "  1PKQQ2XYZ      QQ1ABCFor you"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const test::StationRun run = test::run_station(c.scenario, {}, {"--language", "en"});
        ASSERT_EQ(run.status, c.status) << run.error_output;
        size_t from = 0;
        for (const std::string& piece : c.sent) {
            const size_t at = run.tx.find(piece, from);
            ASSERT_NE(at, std::string::npos) << piece << "\n" << run.tx.substr(from);
            from = at + piece.size();
        }
        if (c.capitals) {
            for (char ch : run.tx) ASSERT_FALSE((ch >= 'a' && ch <= 'z') || (ch & 0x80)) << run.tx;
        }
        for (const auto& [dump, text] : c.shown) {
            ASSERT_LT(dump, run.dumps.size());
            EXPECT_TRUE(shows(run.dumps[dump], text)) << text;
        }
        for (const auto& [name, bytes] : c.stored)
            EXPECT_NE(run.file(name).find(bytes), std::string::npos) << name << ": " << bytes;
    }
}

// Every file of a station directory, by its name there.
std::map<std::string, std::string> station_of(const test::StationRun& run) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(run.dir))
        if (e.is_regular_file())
            files[e.path().lexically_relative(run.dir).string()] = test::slurp(e.path().string());
    return files;
}

TEST(MailboxInEnglish, AStationSwitchedToEnglishAndBackKeepsItsMailAndLogbook) {
    // A logbook with one contact, which no run of the mailbox changes.
    const std::string logbook =
        "QQ5LOG     01.03.26 10:00  14.085  599 599 ANNA       TOLVINSK\r\n";
    const test::StationRun russian = test::run_station(
        "clock 2026-03-01 12:00:00\n"
        "send \"RYRYRY QQ0QQ QQ0QQ DE QQ1ABC \"\n"
        "quiet 4 send \"CMD SP QQ2XYZ\\r\"\n"
        "quiet 4 send \"\\r\\nFOR YOU=\"\n"
        "quiet 4 send \"\\r\\nFIRST WORDS=\"\n"
        "quiet 4 send \"\\r\\n/EX=\"\n"
        "quiet 4 send \"CMD B\\r\"\n"
        "quiet 4 end\n",
        {{"qso_log.dat", logbook}});
    ASSERT_EQ(russian.status, 3) << russian.error_output;

    // The same station, told to speak English in its settings file.
    std::map<std::string, std::string> files = station_of(russian);
    const std::string settings = files["vernibox.conf"];
    const size_t at = files["vernibox.conf"].find("# language = ru\n");
    ASSERT_NE(at, std::string::npos);
    files["vernibox.conf"].replace(at, 16, "language = en\n");
    const test::StationRun english = test::run_station(
        "clock 2026-03-02 12:00:00\n"
        "send \"RYRYRY QQ0QQ QQ0QQ DE QQ2XYZ \"\n"
        "quiet 4 send \"CMD RN\\r\"\n"
        "quiet 4 send \"CMD SP QQ1ABC\\r\"\n"
        "quiet 4 send \"\\r\\nTNX=\"\n"
        "quiet 4 send \"\\r\\nREPLY WORDS=\"\n"
        "quiet 4 send \"\\r\\n/EX=\"\n"
        "quiet 4 send \"CMD B\\r\"\n"
        "quiet 4 end\n",
        files);
    ASSERT_EQ(english.status, 3) << english.error_output;
    for (const char* piece : {"\rMSG A1\n", "FIRST WORDS", "\rMSG A2 SAVED FOR QQ1ABC.\n"})
        EXPECT_NE(english.tx.find(piece), std::string::npos) << piece << "\n" << english.tx;

    // And back to Russian.
    files = station_of(english);
    files["vernibox.conf"] = settings;
    const test::StationRun back = test::run_station(
        "clock 2026-03-03 12:00:00\n"
        "send \"RYRYRY QQ0QQ QQ0QQ DE QQ1ABC \"\n"
        "quiet 4 send \"CMD RN\\r\"\n"
        "quiet 4 send \"CMD B\\r\"\n"
        "quiet 4 end\n",
        files);
    ASSERT_EQ(back.status, 3) << back.error_output;
    EXPECT_NE(back.tx.find("REPLY WORDS"), std::string::npos) << back.tx;
    EXPECT_EQ(back.tx.find("NO NEW MAIL"), std::string::npos) << back.tx;

    // One store all along: both records, read, and the bodies' routing lines
    // in the one format.
    const std::string hdr = back.file("FILES/mail.hdr");
    ASSERT_EQ(hdr.size(), 240u);
    EXPECT_EQ(hdr.substr(80, 30), "  1PYQQ2XYZ      QQ1ABCFOR YOU");
    EXPECT_EQ(hdr.substr(160, 30), "  2PYQQ1ABC      QQ2XYZTNX    ");
    EXPECT_EQ(back.file("FILES/last.msg"), "2\r\n");
    EXPECT_EQ(back.file("MAIL/MSG1.MAI").rfind("\rR:2026-03-01/12:01MSK от:QQ0QQ", 0), 0u)
        << back.file("MAIL/MSG1.MAI");
    EXPECT_EQ(back.file("MAIL/MSG2.MAI").rfind("\rR:2026-03-02/12:02MSK от:QQ0QQ", 0), 0u)
        << back.file("MAIL/MSG2.MAI");
    EXPECT_EQ(back.file("qso_log.dat"), logbook);
    // The connection log goes on, each line in the language it was written in.
    const std::string log = back.file("connect.log");
    EXPECT_EQ(count(log, "*** CONNECTED с ---> QQ1ABC, на порту 1."), 2u) << log;
    EXPECT_EQ(count(log, "*** CONNECTED with ---> QQ2XYZ, on port 1."), 1u) << log;
    // The store checker finds it whole.
    EXPECT_EQ(test::run_shell(std::string("'") + VERNIBOX_BINARY + "' --check '" + back.dir +
                              "' </dev/null")
                  .status,
              0);
}

}  // namespace
