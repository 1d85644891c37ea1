// The logbook as ADIF: a header, then one record per contact with its
// callsign, UTC date and time, band, mode, reports, name, QTH and the award
// and further information. Text that is not ASCII goes into the _INTL
// fields in UTF-8; every field's length counts bytes. No state.
#include "core/adif_export.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "logbook/logbook.h"
#include "platform/clock_text.h"
#include "platform/cp866.h"
#include "platform/pc.h"

namespace {

// Turns the logbook into ADIF text in one pass: next_qso loads a record into the shared disc,
// damage checks it and works out its UTC time, and adif_record formats that same disc. The check
// has to come first, and no other record may be loaded in between, because the formatter trusts
// what it finds there. The whole output is built in memory, and the target is opened after reading
// has ended without an error. Bands typed by the operator are matched against a fixed table by
// wavelength name or by frequency.
struct Band {
    const char* name;
    // Both limits belong to the band.
    double low_mhz, high_mhz;
};

// The ADIF band enumeration, from the longest wave up.
constexpr Band kBands[] = {
    {"2190m", 0.1357, 0.1378}, {"630m", 0.472, 0.479},  {"560m", 0.501, 0.504},
    {"160m", 1.8, 2.0},        {"80m", 3.5, 4.0},       {"60m", 5.06, 5.45},
    {"40m", 7.0, 7.3},         {"30m", 10.1, 10.15},    {"20m", 14.0, 14.35},
    {"17m", 18.068, 18.168},   {"15m", 21.0, 21.45},    {"12m", 24.89, 24.99},
    {"10m", 28.0, 29.7},       {"8m", 40.0, 45.0},      {"6m", 50.0, 54.0},
    {"5m", 54.000001, 69.9},   {"4m", 70.0, 71.0},      {"2m", 144.0, 148.0},
    {"1.25m", 222.0, 225.0},   {"70cm", 420.0, 450.0},  {"33cm", 902.0, 928.0},
    {"23cm", 1240.0, 1300.0},  {"13cm", 2300.0, 2450.0}};

// Matches the exact lower-case name, so callers lower the text first.
const Band* band_named(const std::string& name) {
    for (const Band& b : kBands)
        if (name == b.name) return &b;
    return nullptr;
}

// A band by frequency; a whole number of megahertz also names the band
// that starts within that megahertz ("18" for 18.068 MHz).
const Band* band_at(double mhz, bool whole) {
    // The first match in table order wins: 54 MHz is the top of 6m and also the whole megahertz in
    // which 5m starts, and it yields 6m.
    for (const Band& b : kBands)
        if ((mhz >= b.low_mhz && mhz <= b.high_mhz) || (whole && mhz == int(b.low_mhz))) return &b;
    return nullptr;
}

std::string trimmed(const char* text) {
    std::string s = text;
    const size_t first = s.find_first_not_of(' ');
    // Without this return, substr would throw for a text of spaces alone.
    if (first == std::string::npos) return "";
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

bool is_ascii(const std::string& text) {
    for (unsigned char c : text)
        if (c >= 0x80) return false;
    return true;
}

// Bytes outside A to Z stay as they are, so Cyrillic units keep their case and adif_band lists
// their spellings separately.
std::string lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return text;
}

void field(std::string& out, const char* name, const std::string& value) {
    if (value.empty()) return;
    out += '<';
    out += name;
    out += ':';
    // The length covers the value alone, not the space after it: QTH with "Riga" gives
    // "<QTH:4>Riga ".
    out += std::to_string(value.size());
    out += '>';
    out += value;
    out += ' ';
}

// A text field: ASCII as itself, anything else in UTF-8 in its _INTL form.
void text_field(std::string& out, const char* name, const std::string& cp866) {
    // Conversion happens before field counts, so four Cyrillic letters, one byte each in code page
    // 866, are given length 8.
    if (is_ascii(cp866))
        field(out, name, cp866);
    else
        field(out, (std::string(name) + "_INTL").c_str(), platform::cp866_to_utf8(cp866));
}

// Why the record in disc cannot be exported, or nullptr. Sets utc to the
// calendar time of its date and time.
const char* damage(int64_t* utc) {
    const char* fields[] = {disc.name,   disc.diap, disc.date, disc.tim,      disc.rs1,  disc.rs2,
                            disc.namkor, disc.qth,  disc.mod,  disc.category, disc.infor};
    // The cast matters where char is signed: a Cyrillic byte would otherwise be negative and pass
    // for a control code.
    for (const char* f : fields)
        for (const char* p = f; *p; ++p)
            if (static_cast<unsigned char>(*p) < 0x20) return "a field holds control codes";
    const std::string call = trimmed(disc.name);
    if (call.empty()) return "it has no callsign";
    for (unsigned char c : call)
        if (c <= ' ' || c >= 0x7F) return "its callsign is not in Latin letters and digits";
    // The clock's " DD-MM-YYYY" and " HH:MM".
    const std::string date = trimmed(disc.date), time = trimmed(disc.tim);
    // The lengths are settled first so that the substr positions below exist.
    if (date.size() != 10 || time.size() != 5) return "its date or time cannot be read";
    // Rearranges DD-MM-YYYY and HH:MM into YYYY-MM-DD HH:MM:00, the seconds being absent from the
    // log.
    const std::string local =
        date.substr(6, 4) + "-" + date.substr(3, 2) + "-" + date.substr(0, 2) + " " + time + ":00";
    bool ok = false;
    *utc = platform::parse_local_time(local.c_str(), &ok);
    return ok ? nullptr : "its date or time cannot be read";
}

std::string adif_record(int64_t utc) {
    struct tm tm {};
    // Date and time both come from the one UTC value, since the day can differ: 01:30 local time
    // at UTC+3 is 22:30 of the day before.
    platform::utc_time(utc, &tm);
    char date[16], time[8];
    platform::format_time(date, sizeof date, "%Y%m%d", &tm);
    platform::format_time(time, sizeof time, "%H%M", &tm);

    std::string out;
    field(out, "CALL", trimmed(disc.name));
    field(out, "QSO_DATE", date);
    field(out, "TIME_ON", time);
    const std::string typed_band = trimmed(disc.diap);
    const char* band = adif_band(typed_band);
    if (band) field(out, "BAND", band);
    field(out, "MODE", "RTTY");
    std::vector<std::string> comment;
    // The reports have no _INTL fields: one that is not ASCII goes to the comment.
    struct Report {
        const char* name;
        const char* label;
        std::string text;
    };
    for (const Report& r : {Report{"RST_SENT", "RST sent ", trimmed(disc.rs1)},
                            Report{"RST_RCVD", "RST received ", trimmed(disc.rs2)}}) {
        // An empty report counts as ASCII and is then dropped by field.
        if (is_ascii(r.text))
            field(out, r.name, r.text);
        else
            comment.push_back(r.label + r.text);
    }
    text_field(out, "NAME", trimmed(disc.namkor));
    text_field(out, "QTH", trimmed(disc.qth));
    for (const std::string& text : {trimmed(disc.category), trimmed(disc.infor)})
        if (!text.empty()) comment.push_back(text);
    // Keeps an unrecognised band readable: "41m" has no BAND field but appears in the comment as
    // "band 41m".
    if (!band && !typed_band.empty()) comment.push_back("band " + typed_band);
    std::string joined;
    for (const std::string& piece : comment) joined += (joined.empty() ? "" : "; ") + piece;
    // One piece outside ASCII moves the whole joined comment into COMMENT_INTL.
    text_field(out, "COMMENT", joined);
    field(out, "APP_VERNIBOX_NUMBER", std::to_string(disc.number));
    out += "<EOR>\n";
    return out;
}

// Ends inside an open tag; adif_export appends the version's length and the version itself.
const char kHeader[] =
    "Logbook qso_log.dat of a vernibox station, exported by vernibox " VERNIBOX_VERSION
    ".\n"
    "QSO_DATE and TIME_ON are UTC, converted from the local time that the log holds\n"
    "with this machine's time zone. Text outside ASCII is in the _INTL fields, in\n"
    "UTF-8; every field's length counts bytes.\n"
    "<ADIF_VER:5>3.1.4 <PROGRAMID:8>vernibox <PROGRAMVERSION:";

}  // namespace

const char* adif_band(const std::string& typed) {
    // The replacements below run in sequence, with the single letter last; otherwise "см" would
    // lose its second letter before it could match as a unit.
    std::string text = lower(typed);
    // Russian unit names, in code page 866, as the operator may type them.
    for (auto [russian, latin] :
         {std::pair{"МГц", "mhz"}, std::pair{"МГЦ", "mhz"}, std::pair{"мгц", "mhz"},
          std::pair{"см", "cm"}, std::pair{"СМ", "cm"}, std::pair{"м", "m"}, std::pair{"М", "m"}})
        if (const size_t at = text.find(russian); at != std::string::npos)
            text.replace(at, std::strlen(russian), latin);
    size_t n = 0;
    // For "14,2 MHz" this takes "14,2", which becomes "14.2"; the unit left is "mhz" and the band
    // 20m.
    while (n < text.size() &&
           ((text[n] >= '0' && text[n] <= '9') || text[n] == '.' || text[n] == ','))
        ++n;
    std::string number = text.substr(0, n);
    for (char& c : number)
        if (c == ',') c = '.';
    std::string unit = text.substr(n);
    unit.erase(0, unit.find_first_not_of(' '));
    // Refuses ".5", "14." and "1.2.3", so strtod sees digits with at most one inner point.
    if (number.empty() || number.front() == '.' || number.back() == '.' ||
        number.find('.') != number.rfind('.'))
        return nullptr;
    const Band* b = nullptr;
    if (unit == "m" || unit == "cm") {
        b = band_named(number + unit);
    } else if (unit == "mhz") {
        // An explicit MHz must lie inside a band: "18 MHz" finds none, while a bare "18" gives
        // 17m.
        b = band_at(std::strtod(number.c_str(), nullptr), false);
    } else if (unit.empty()) {
        // A bare number is tried as metres first: "10" is 10m, while "14" names no band and falls
        // through to the frequency, giving 20m.
        b = band_named(number + "m");
        if (!b)
            b = band_at(std::strtod(number.c_str(), nullptr),
                        number.find('.') == std::string::npos);
    }
    return b ? b->name : nullptr;
}

int adif_export(const std::string& path) {
    DOSFILE* log = dos_fopen("qso_log.dat", "r");
    if (!log) {
        std::fprintf(stderr, "vernibox: cannot open qso_log.dat: %s\n", std::strerror(errno));
        return 2;
    }
    std::string out = kHeader;
    out += std::to_string(std::strlen(VERNIBOX_VERSION)) + ">" VERNIBOX_VERSION " <EOH>\n";
    int left_out = 0;
    int read = 0;
    // index counts skipped records too, so the messages give the position in the file. read
    // outlives the loop because its last value shows how the reading ended.
    for (int index = 1; (read = next_qso(log)) == 1; ++index) {
        int64_t utc = 0;
        if (const char* why = damage(&utc)) {
            std::fprintf(stderr, "vernibox: qso_log.dat: record %d (contact %d) left out: %s\n",
                         index, disc.number, why);
            ++left_out;
            continue;
        }
        out += adif_record(utc);
    }
    // The error state has to be taken before the log is closed.
    const bool failed = dos_ferror(log);
    dos_fclose(log);
    if (failed) {
        std::fprintf(stderr, "vernibox: cannot read qso_log.dat\n");
        return 2;
    }
    if (read < 0) {
        std::fprintf(stderr, "vernibox: qso_log.dat: a part of a record at its end left out\n");
        ++left_out;
    }
    const bool to_stdout = path.empty() || path == "-";
    // An existing file is truncated here, so the earlier failures leave it intact.
    std::FILE* f = to_stdout ? stdout : std::fopen(path.c_str(), "wb");
    if (!f) {
        std::fprintf(stderr, "vernibox: cannot create %s: %s\n", path.c_str(),
                     std::strerror(errno));
        return 2;
    }
    const bool written = std::fwrite(out.data(), 1, out.size(), f) == out.size();
    // Buffered data may fail to reach the disk as late as this, so the result counts. Standard
    // output is flushed but left open.
    const bool closed = to_stdout ? std::fflush(f) == 0 : std::fclose(f) == 0;
    if (!written || !closed) {
        std::fprintf(stderr, "vernibox: cannot write %s\n",
                     to_stdout ? "the ADIF file" : path.c_str());
        return 2;
    }
    // 1 means the file was written but lacks some records; 2 is kept for failures.
    return left_out == 0 ? 0 : 1;
}
