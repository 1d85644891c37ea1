// `vernibox --adif`: the bands read from what the operator typed, and the
// whole export of a logbook read back by an independent ADIF reader (the
// npm package adif-parser-ts, run by node), of a made-up log and of a contact
// entered with F11, every field checked, damaged records left out with a line
// each.
#include "core/adif_export.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/shell.h"
#include "support/station_run.h"

namespace {

using test::utf8;

// Checks the export at two levels: adif_band() is called directly, and the built program is run on
// a log in a temporary directory. For the made-up log, record_bytes() lays out the records,
// Station stores them and runs the export, and a script under node prints the fields it reads,
// which are compared as one text. The terminal test takes the log from a run of the station
// instead, so it also ties the layout the station writes to the one the export reads.
TEST(AdifBand, IsReadFromMetresCentimetresAndMegahertz) {
    struct Case {
        const char* typed;  // code page 866, as the log holds it
        const char* band;   // nullptr: no band
    };
    // A bare number may be a wavelength or a frequency: 10 is 10m, but 14 is 20m because it is
    // read as megahertz. With a unit only that reading counts, so 25m has no band, and 14.5 lies
    // outside the 20m band. A comma serves as the decimal point, while a number that starts with a
    // point or has two is refused, as is anything after the unit.
    const Case cases[] = {
        {"20", "20m"},         {"20m", "20m"},     {"20 M", "20m"},    {"20м", "20m"},
        {"160", "160m"},       {"10", "10m"},      {"2", "2m"},        {"70cm", "70cm"},
        {"70 см", "70cm"},     {"14", "20m"},      {"7", "40m"},       {"3.5", "80m"},
        {"3,5", "80m"},        {"1.8", "160m"},    {"18", "17m"},      {"24", "12m"},
        {"10.1", "30m"},       {"28", "10m"},      {"144", "2m"},      {"432", "70cm"},
        {"14.080 MHz", "20m"}, {"7.04МГц", "40m"}, {"", nullptr},      {"abc", nullptr},
        {"11", nullptr},       {"25m", nullptr},   {"1.2.3", nullptr}, {"14.5", nullptr},
        {".5", nullptr},       {"20m x", nullptr},
    };
    for (const Case& c : cases) {
        const char* band = adif_band(c.typed);
        // EXPECT_STREQ takes two null pointers as equal, so the cases without a band need no
        // branch of their own.
        EXPECT_STREQ(band, c.band) << c.typed;
    }
}

using Result = test::ShellResult;
using test::slurp;

Result run(const std::string& command) {
    return test::run_shell(command);
}

// A log record, laid out from the file's own field offsets.
struct Rec {
    // The contact's own number, stored in the record and independent of its place in the file. In
    // the results below rs1 comes out as the report sent and rs2 as the report received.
    int number;
    std::string name, diap, date, tim, rs1, rs2, namkor, qth, category, infor;
};

// Starts from 157 zero bytes and lays the fields over them, so a text shorter than its field is
// ended by a zero. Each text must leave room for that zero: the callsign has bytes 0 to 8, hence
// at most 8 characters, and a longer one would run into the band at byte 9. Texts are counted in
// code page 866, one byte a letter.
std::string record_bytes(const Rec& r) {
    std::string b(157, '\0');
    // Replaces as many bytes as the text has, so the record keeps its length and the later offsets
    // stay right.
    auto put = [&b](size_t at, const std::string& text) { b.replace(at, text.size(), text); };
    put(0, r.name);
    put(9, r.diap);
    put(14, r.date);
    put(26, r.tim);
    put(34, r.rs1);
    put(39, r.rs2);
    put(44, r.namkor);
    put(54, r.qth);
    put(67, " RT");
    put(73, r.category);
    put(90, r.infor);
    // Low byte first: contact 300 (0x012C) is stored as 0x2C, 0x01.
    b[155] = char(r.number & 0xFF);
    b[156] = char(r.number >> 8);
    return b;
}

// A temporary directory that stands for the station's own, removed with all its contents when the
// test ends. The object owns the directory, so a copy of it would delete the files under the other
// one.
struct Station {
    std::string dir;
    Station() {
        // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
        // literal.
        char tmpl[] = "/tmp/vernibox-adif-XXXXXX";
        dir = mkdtemp(tmpl);
    }
    ~Station() { std::system(("rm -rf '" + dir + "'").c_str()); }
    void write_log(const std::string& bytes) {
        std::ofstream(dir + "/qso_log.dat", std::ios::binary) << bytes;
    }
    // The export in Moscow time, three hours ahead of UTC all year.
    Result adif(const std::string& args) {
        // The log and the output are named relative to the directory, hence the cd. In TZ the sign
        // is reversed: MSK-3 means three hours ahead of UTC, so 12:34 in the log is exported as
        // 0934. Messages go to a file of their own, which keeps them out of an export written to
        // standard output.
        return run("cd '" + dir + "' && TZ=MSK-3 '" VERNIBOX_BINARY "' --adif " + args +
                   " 2>stderr.txt");
    }
    // Holds the messages of the latest adif() call only, as each call overwrites the file.
    std::string errors() const { return slurp(dir + "/stderr.txt"); }
};

// Needs the reader installed in the build tree (scripts/install-adif-reader,
// which ctest's set-up runs).
TEST(AdifReader, EveryFieldReadsBackAndDamagedRecordsAreLeftOut) {
    Station st;
    std::string log;
    log += record_bytes({1, "UA3ABC", "14", " 01-03-2026", " 12:34", "599", "579", "Иван", "Москва",
                         "RDA", "QRP 5W"});
    // 01:15 on 1 March less three hours is 22:15 on 28 February, so the date has to move with the
    // time. Only the remark is in Cyrillic, so it alone goes to an _intl field.
    log += record_bytes({2, "DL1ABC", "20m", " 01-03-2026", " 01:15", "599", "599", "HANS",
                         "Berlin", "", "Привет из Берлина"});
    log += record_bytes({3, "UA9XYZ", "3.5", " 31-12-2025", " 23:59", "57", "58", "", "", "", ""});
    // An unknown band does not cost the contact: the band field is left out and the typed text
    // goes to the comment as "band abc". The empty report gives no field either.
    log += record_bytes({4, "K1ABC", "abc", " 02-03-2026", " 10:00", "599", "", "", "", "", ""});
    // This record and the next two have one fault each, so each message can name only that cause:
    // the date, the missing callsign, the Cyrillic callsign.
    log += record_bytes({5, "UA1AAA", "20", " xx-03-2026", " 10:00", "599", "599", "", "", "", ""});
    log += record_bytes({6, "", "20", " 02-03-2026", " 10:00", "599", "599", "", "", "", ""});
    log += record_bytes({7, "ЮА1ААА", "20", " 02-03-2026", " 10:00", "599", "599", "", "", "", ""});
    // A good record after the damaged ones shows that the export goes on. It is the fifth one read
    // back but keeps its number 8.
    log +=
        record_bytes({8, "RA3DEF", "7", " 02-03-2026", " 10:00", "599", "599", "Пётр", "", "", ""});
    // Cut to 60 of 157 bytes, as a log whose last write broke off; it is reported without a
    // number.
    log += record_bytes({9, "UA3ABC", "14", " 02-03-2026", " 11:00", "", "", "", "", "", ""})
               .substr(0, 60);
    st.write_log(log);

    const Result r = st.adif("out.adi");
    // Status 1 says that the file was written but records were left out; the tests below show 0
    // for a full export and 2 for a log that cannot be opened.
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(st.errors(),
              "vernibox: qso_log.dat: record 5 (contact 5) left out: its date or time cannot be "
              "read\n"
              "vernibox: qso_log.dat: record 6 (contact 6) left out: it has no callsign\n"
              "vernibox: qso_log.dat: record 7 (contact 7) left out: its callsign is not in Latin "
              "letters and digits\n"
              "vernibox: qso_log.dat: a part of a record at its end left out\n");

    const Result read = run("node '" VERNIBOX_SOURCE_DIR
                            "/tests/core/adif_read.js' '" VERNIBOX_BUILD_DIR "/node' '" +
                            st.dir + "/out.adi' 2>&1");
    ASSERT_EQ(read.status, 0) << read.out;
    // Comparing the whole output catches an extra field as well as a wrong one. The Cyrillic is
    // given as UTF-8 here, unlike the code page 866 texts put into the log.
    EXPECT_EQ(read.out, std::string("header adif_ver=3.1.4\n"
                                    "header programid=vernibox\n"
                                    "header programversion=") +
                            VERNIBOX_VERSION +
                            "\n"
                            "record 1\n"
                            "call=UA3ABC\nqso_date=20260301\ntime_on=0934\nband=20m\nmode=RTTY\n"
                            "rst_sent=599\nrst_rcvd=579\n"
                            "name_intl=" +
                            utf8(u8"Иван") +
                            "\n"
                            "qth_intl=" +
                            utf8(u8"Москва") +
                            "\n"
                            "comment=RDA; QRP 5W\napp_vernibox_number=1\n"
                            "record 2\n"
                            "call=DL1ABC\nqso_date=20260228\ntime_on=2215\nband=20m\nmode=RTTY\n"
                            "rst_sent=599\nrst_rcvd=599\nname=HANS\nqth=Berlin\n"
                            "comment_intl=" +
                            utf8(u8"Привет из Берлина") +
                            "\n"
                            "app_vernibox_number=2\n"
                            "record 3\n"
                            "call=UA9XYZ\nqso_date=20251231\ntime_on=2059\nband=80m\nmode=RTTY\n"
                            "rst_sent=57\nrst_rcvd=58\napp_vernibox_number=3\n"
                            "record 4\n"
                            "call=K1ABC\nqso_date=20260302\ntime_on=0700\nmode=RTTY\n"
                            "rst_sent=599\ncomment=band abc\napp_vernibox_number=4\n"
                            "record 5\n"
                            "call=RA3DEF\nqso_date=20260302\ntime_on=0700\nband=40m\nmode=RTTY\n"
                            "rst_sent=599\nrst_rcvd=599\n"
                            "name_intl=" +
                            utf8(u8"Пётр") +
                            "\n"
                            "app_vernibox_number=8\n");
}

// A contact entered with F11 in the terminal, as the station writes it.
TEST(AdifReader, AContactEnteredInTheTerminalReadsBack) {
    // The callsign, name, town and report sent come from the last four lines of TERVALDO.CFG; the
    // band, the report received and the two remarks are typed. All of it happens within the minute
    // 12:00, so the exported time is 0900 whichever second the station records.
    const test::StationRun station = test::run_station(
        "clock 2026-03-01 12:00:00\n"
        "at 1 key \"term\" Enter\n"
        "at 3 key F11\n"
        "at 5 key Enter \"14\" Enter \"579\" Enter \"RDA\" Enter \"QRP\" Enter\n"
        "at 8 end\n",
        {{"TERVALDO.CFG",
          "COM1\r\nQQ1AB\r\nOLEG\r\nTolvinsk\r\nqso_log.dat\r\nsave.txt\r\n+5C\r\n"
          "QQ2XYZ\r\nПЕТР\r\nМОСКВА\r\n599\r\n"}});
    ASSERT_EQ(station.status, 3) << station.error_output;
    // Exactly one record, of the same length that record_bytes() makes.
    ASSERT_EQ(station.file("qso_log.dat").size(), 157u);
    const Result exported =
        run("cd '" + station.dir + "' && TZ=MSK-3 '" VERNIBOX_BINARY "' --adif out.adi 2>&1");
    ASSERT_EQ(exported.status, 0) << exported.out;
    const Result read = run("node '" VERNIBOX_SOURCE_DIR
                            "/tests/core/adif_read.js' '" VERNIBOX_BUILD_DIR "/node' '" +
                            station.dir + "/out.adi' 2>&1");
    ASSERT_EQ(read.status, 0) << read.out;
    // Skips the header lines, which the test above checks. Without a record find() gives npos and
    // substr() throws, which fails the test.
    const std::string record = read.out.substr(read.out.find("record 1\n"));
    EXPECT_EQ(record,
              "record 1\ncall=QQ2XYZ\nqso_date=20260301\ntime_on=0900\nband=20m\n"
              "mode=RTTY\nrst_sent=599\nrst_rcvd=579\nname_intl=" +
                  utf8(u8"ПЕТР") + "\nqth_intl=" + utf8(u8"МОСКВА") +
                  "\ncomment=RDA; QRP\napp_vernibox_number=1\n");
}

TEST(AdifExport, AnEmptyLogGivesTheHeaderAndAMissingOneALine) {
    Station st;
    st.write_log("");
    // The name "-" sends the export to standard output, where the test can look at it.
    const Result empty = st.adif("-");
    EXPECT_EQ(empty.status, 0);
    EXPECT_NE(empty.out.find("<EOH>\n"), std::string::npos) << empty.out;
    EXPECT_EQ(empty.out.find("<EOR>"), std::string::npos) << empty.out;
    std::remove((st.dir + "/qso_log.dat").c_str());
    const Result missing = st.adif("out.adi");
    EXPECT_EQ(missing.status, 2);
    EXPECT_EQ(st.errors(), "vernibox: cannot open qso_log.dat: No such file or directory\n");
    // A run that cannot open the log must not leave an output file behind.
    EXPECT_NE(access((st.dir + "/out.adi").c_str(), F_OK), 0);
}

}  // namespace
