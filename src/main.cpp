// The command line: choose the back ends of the platform once, then run
// the station's own start-up and wait loop. A usage error, an unreadable
// scenario or a device that cannot be opened gives one line on standard
// error and status 2 before the screen is touched.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "common/mailbox_config.h"
#include "common/texts.h"
#include "core/adif_export.h"
#include "core/main_loop.h"
#include "core/settings_file.h"
#include "core/station_files.h"
#include "core/station_init.h"
#include "line/receiver.h"
#include "line/transcript.h"
#include "mailbox/message_store.h"
#include "mailbox/store_check.h"
#include "platform/cp866.h"
#include "platform/linux/air_line.h"
#include "platform/linux/file_views.h"
#include "platform/linux/hamlib_rig.h"
#include "platform/linux/linux_files.h"
#include "platform/linux/ptt_line.h"
#include "platform/linux/real_timing.h"
#include "platform/linux/serial_port.h"
#include "platform/linux/sound_card_port.h"
#include "platform/linux/speaker.h"
#include "platform/linux/station_lock.h"
#include "platform/linux/transcript_follow.h"
#include "platform/machine.h"
#include "platform/rig.h"
#include "platform/system.h"
#include "platform/tty/tty_terminal.h"
#include "sim/audio_file_line.h"
#include "sim/scenario.h"
#include "sim/sim_line.h"
#include "sim/virtual_timing.h"
#include "tune/tuning.h"

namespace {

// What --help prints.
const char kUsage[] =
    "Usage: vernibox [--port COMn=DEVICE]... [--speaker WHICH] [--rx-text FILE]\n"
    "                [--rig RIG]\n"
    "       vernibox --line audio[:DEVICE] [--ptt DEVICE[:rts|dtr|both][:invert]]\n"
    "                [--mark HZ] [--space HZ] [--headless] [--speaker WHICH]\n"
    "                [--rig RIG]\n"
    "       vernibox --tune --line audio[:DEVICE] | --audio-in FILE.wav [--realtime]\n"
    "                [--mark HZ] [--space HZ] [--screen FILE] [--headless]\n"
    "       vernibox --init [--language ru|en] DIR\n"
    "       vernibox --check [DIR] [--repair]\n"
    "       vernibox --air NAME [--headless] [--speaker WHICH]\n"
    "       vernibox --sim FILE [--realtime] [--headless] [--tx FILE] [--trace FILE]\n"
    "                [--screen FILE] [--port COMn=DEVICE]... [--speaker WHICH]\n"
    "                [--audio-in FILE.wav] [--audio-out FILE.wav] [--mark HZ] [--space HZ]\n"
    "       vernibox --adif [FILE] | --transcript | show FILE | edit FILE\n"
    "       vernibox --help | --version\n"
    "An RTTY station: a personal mailbox, a sysop console, a keyboard-to-keyboard\n"
    "terminal and a logbook. It runs in the current directory, the station\n"
    "directory, reads its settings from vernibox.conf there (the command line\n"
    "overrides them), and keys the radio through a serial port.\n"
    "\n"
    "  --init DIR          create a ready station directory (never overwrites a file)\n"
    "  --language ru|en    the language of the screens, the help and the replies on\n"
    "                      the air (default ru); with --init, of the files written\n"
    "  --lang ru|en        the same as --language\n"
    "  --check [DIR]       check the message store of a station directory (default\n"
    "                      the current one): one line per inconsistency, status 0\n"
    "                      when clean, 1 when not\n"
    "  --repair            with --check: mend what was found, keeping every text\n"
    "                      that a record names\n"
    "  --sim FILE          run on the simulated line and keyboard of scenario FILE,\n"
    "                      in virtual time\n"
    "  --realtime          with --sim: pace virtual time to the wall clock\n"
    "  --headless          draw nothing (the default when standard output is not\n"
    "                      a terminal)\n"
    "  --tx FILE           with --sim: write what the station transmits, decoded\n"
    "  --trace FILE        with --sim: write every change of the modem control\n"
    "                      value as \"MS VALUE\" lines\n"
    "  --screen FILE       with --sim: append a screen dump at every dump command\n"
    "                      and at the end of the run\n"
    "  --port COMn=DEVICE  serial device for COM port n, 1 to 4 (default\n"
    "                      COM1=/dev/ttyS0 ... COM4=/dev/ttyS3)\n"
    "  --speaker WHICH     what sounds the speaker's tone: pcspkr (the PC speaker),\n"
    "                      alsa (the sound card), none, or auto (the first of\n"
    "                      these that opens; the default); silent in virtual time\n"
    "  --air NAME          in place of a serial port and a radio, join the shared\n"
    "                      line NAME with the other stations on this machine\n"
    "  --line WHICH        serial (a demodulator on CTS, the default) or\n"
    "                      audio[:DEVICE]: the sound card is the modem (ALSA\n"
    "                      device, default \"default\")\n"
    "  --ptt DEVICE[:rts|dtr|both][:invert]\n"
    "                      with --line audio: key the transmitter with RTS, DTR or\n"
    "                      both of a serial device, e.g. /dev/ttyUSB0:rts; invert\n"
    "                      for interfaces that key on a low line; without it, VOX\n"
    "  --rig MODEL:DEVICE[:BAUD] | rigctld[:HOST[:PORT]]\n"
    "                      a radio under CAT control through Hamlib, keyed\n"
    "                      whenever the station transmits; the terminal shows\n"
    "                      its frequency and offers its band for the logbook\n"
    "  --mark HZ           the mark tone of the sound-card modem (default 2125)\n"
    "  --space HZ          the space tone (default 2295); a shift of 85 to 1000 Hz\n"
    "  --audio-in FILE     with --sim: the signal input is this WAV recording,\n"
    "                      demodulated, in place of the scenario's remote station\n"
    "  --audio-out FILE    with --sim: record what the station keys as AFSK audio\n"
    "  --tune              show the receiver's audio as a spectrum and a waterfall,\n"
    "                      with its level, the AFC offset, the SNR and the squelch,\n"
    "                      from the sound card or a recording (in virtual time\n"
    "                      unless --realtime); Esc leaves\n"
    "  --rx-text FILE      write every character the receive area shows to FILE,\n"
    "                      in UTF-8, a new line for each line end\n"
    "  --adif [FILE]       write the logbook as an ADIF file (standard output\n"
    "                      without FILE), times in UTC\n"
    "  --transcript        follow the station's transcript.log as it grows\n"
    "  show FILE           print a station file as UTF-8\n"
    "  edit FILE           edit a station file as UTF-8 in $EDITOR\n"
    "  --help              show this help and exit\n"
    "  --version           show the version and exit\n"
    "\n"
    "Exit status: 0 for QUIT and other ordinary ends, 1 for Alt-X and other\n"
    "status-1 ends, 2 for a usage, scenario or device error or a station\n"
    "directory in use, 3 for the end of a scenario. Keys and files: see\n"
    "vernibox(1).\n";

// What the command line asked for.
struct Options {
    bool init = false;
    std::string init_dir;
    texts::Language language = texts::Language::ru;
    bool check = false;
    std::string check_dir = ".";
    int check_args = 1;  // --check and its directory, if given
    bool repair = false;
    std::string sim_path;
    bool realtime = false;
    bool headless = false;
    platform::SimOutputs outputs;
    std::string ports[4];
    std::string speaker = "auto";
    std::string air;
    bool audio_line = false;
    std::string audio_device = "default";
    std::string ptt;
    std::string rig;
    platform::AudioFileSettings audio_files;
    std::string rx_text_path;
    bool tune = false;
};

// The file that --rx-text writes to; null without the option.
std::FILE* rx_text = nullptr;

// Writes a character the receive area shows to rx_text, at once, so that a
// tool reading the file sees it while the station runs.
void copy_shown(unsigned char ch) {
    const std::string utf8 =
        ch == '\r' || ch == '\n'
            ? std::string("\n")
            : platform::cp866_to_utf8(std::string_view(reinterpret_cast<const char*>(&ch), 1));
    std::fwrite(utf8.data(), 1, utf8.size(), rx_text);
    std::fflush(rx_text);
}

// A tone from 100 to 5000 Hz.
bool parse_tone(const std::string& text, double* hz) {
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (end == text.c_str() || *end != '\0' || !(v >= 100 && v <= 5000)) return false;
    *hz = v;
    return true;
}

// Writes "vernibox: message" on standard error; returns the exit status 2.
int usage_error(const std::string& message) {
    std::fprintf(stderr, "vernibox: %s\n", message.c_str());
    return 2;
}

// The commands on the station directory's files, which take no other
// option: the logbook as ADIF, the transcript followed, a file shown or
// edited. Their exit status, or -1 when argv holds none of them.
int file_command(int argc, char** argv) {
    if (argc < 2) return -1;
    const std::string a = argv[1];
    if (a == "--adif")
        return argc <= 3 ? adif_export(argc == 3 ? argv[2] : "")
                         : usage_error("--adif takes only a file");
    if (a == "--transcript")
        return argc == 2 ? platform::follow_transcript(kTranscriptName)
                         : usage_error("--transcript takes no other argument");
    if (a == "show" || a == "edit") {
        if (argc != 3) return usage_error(a + " needs one file of the station directory");
        return a == "show" ? platform::show_station_file(argv[2])
                           : platform::edit_station_file(argv[2]);
    }
    return -1;
}

// What the tuning display takes: the sound card or a recording, the tones,
// --realtime and --screen for a recording, --headless. -1 when o fits, else
// the usage error's status.
int tune_options(const Options& o) {
    const bool recording = !o.audio_files.in_path.empty();
    if (recording == o.audio_line)
        return usage_error("--tune needs either --line audio[:DEVICE] or --audio-in FILE");
    if (!o.sim_path.empty() || !o.air.empty() || !o.ptt.empty() || !o.rig.empty() ||
        !o.audio_files.out_path.empty() || !o.outputs.tx_path.empty() ||
        !o.outputs.trace_path.empty())
        return usage_error(
            "--tune takes only --line or --audio-in, --mark, --space, --realtime, "
            "--screen and --headless");
    if (o.realtime && !recording) return usage_error("--realtime with --tune needs --audio-in");
    return -1;
}

// The tuning display of the options' sound card or recording.
int tune(const Options& o) {
    platform::TuningSettings t;
    t.device = o.audio_device;
    t.wav_path = o.audio_files.in_path;
    t.mark_hz = o.audio_files.mark_hz;
    t.space_hz = o.audio_files.space_hz;
    t.realtime = o.realtime;
    t.headless = o.headless;
    t.screen_path = o.outputs.screen_path;
    return platform::run_tuning(t);
}

// The whole file at path into text; false when it cannot be read.
bool read_file(const std::string& path, std::string* text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    *text = s.str();
    return !in.bad();
}

// Fills o from the arguments, the command line's or the settings file's;
// a bad one is reported through usage_error. Returns -1 when they are good,
// else the exit status: 0 after --help or --version (printed on standard
// output), else usage_error's.
int parse_arguments(const std::vector<std::string>& args, Options* o,
                    const std::function<int(const std::string&)>& usage_error) {
    const int argc = int(args.size());
    for (int i = 0; i < argc; ++i) {
        const std::string a = args[i];
        auto value = [&](std::string* out) {
            if (i + 1 >= argc) return false;
            *out = args[++i];
            return true;
        };
        if (a == "--help") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (a == "--version") {
            std::printf(
                "vernibox %s\nvernibox is free software; see LICENSE for the terms of copying.\n",
                VERNIBOX_VERSION);
            return 0;
        }
        if (a == "--init") {
            // The directory may follow the other options: --init --lang en DIR.
            if (i + 1 < argc && args[i + 1].compare(0, 2, "--") != 0) o->init_dir = args[++i];
            o->init = true;
        } else if (a == "--language" || a == "--lang") {
            std::string name;
            if (!value(&name) || !texts::language_named(name, &o->language))
                return usage_error(a + " needs ru or en");
        } else if (o->init && o->init_dir.empty() && a.compare(0, 2, "--") != 0) {
            o->init_dir = a;
        } else if (a == "--check") {
            o->check = true;
            if (i + 1 < argc && args[i + 1][0] != '-') {
                o->check_dir = args[++i];
                ++o->check_args;
            }
        } else if (a == "--repair") {
            o->repair = true;
        } else if (a == "--sim") {
            if (!value(&o->sim_path)) return usage_error("--sim needs a scenario file");
        } else if (a == "--realtime") {
            o->realtime = true;
        } else if (a == "--headless") {
            o->headless = true;
        } else if (a == "--tx") {
            if (!value(&o->outputs.tx_path)) return usage_error("--tx needs a file");
        } else if (a == "--trace") {
            if (!value(&o->outputs.trace_path)) return usage_error("--trace needs a file");
        } else if (a == "--screen") {
            if (!value(&o->outputs.screen_path)) return usage_error("--screen needs a file");
        } else if (a == "--port") {
            std::string assignment;
            if (!value(&assignment)) return usage_error("--port needs COMn=DEVICE");
            if (assignment.size() < 6 || assignment.compare(0, 3, "COM") != 0 ||
                assignment[3] < '1' || assignment[3] > '4' || assignment[4] != '=')
                return usage_error("--port needs COMn=DEVICE with n from 1 to 4");
            o->ports[assignment[3] - '1'] = assignment.substr(5);
        } else if (a == "--speaker") {
            if (!value(&o->speaker) || !platform::is_speaker_choice(o->speaker))
                return usage_error("--speaker needs auto, pcspkr, alsa or none");
        } else if (a == "--air") {
            if (!value(&o->air) || !platform::AirPort::valid_name(o->air))
                return usage_error("--air needs a name of 1 to 32 letters, digits, '-' and '_'");
        } else if (a == "--line") {
            std::string line;
            if (!value(&line)) return usage_error("--line needs serial or audio[:DEVICE]");
            if (line == "serial") {
                o->audio_line = false;
            } else if (line == "audio" || line.compare(0, 6, "audio:") == 0) {
                o->audio_line = true;
                if (line.size() > 6) o->audio_device = line.substr(6);
            } else {
                return usage_error("--line needs serial or audio[:DEVICE], not '" + line + "'");
            }
        } else if (a == "--ptt") {
            std::string device, error;
            int lines = 0;
            bool invert = false;
            if (!value(&o->ptt)) return usage_error("--ptt needs DEVICE[:rts|dtr|both][:invert]");
            if (!platform::PttLine::parse(o->ptt, &device, &lines, &invert, &error))
                return usage_error(error);
        } else if (a == "--rig") {
            std::string path, error;
            int model = 0, baud = 0;
            if (!value(&o->rig))
                return usage_error("--rig needs MODEL:DEVICE[:BAUD] or rigctld[:HOST[:PORT]]");
            if (!platform::HamlibRig::parse(o->rig, &model, &path, &baud, &error))
                return usage_error(error);
        } else if (a == "--mark" || a == "--space") {
            std::string hz;
            double* tone = a == "--mark" ? &o->audio_files.mark_hz : &o->audio_files.space_hz;
            if (!value(&hz) || !parse_tone(hz, tone))
                return usage_error(a + " needs a tone from 100 to 5000 Hz");
        } else if (a == "--audio-in") {
            if (!value(&o->audio_files.in_path)) return usage_error("--audio-in needs a WAV file");
        } else if (a == "--tune") {
            o->tune = true;
        } else if (a == "--rx-text") {
            if (!value(&o->rx_text_path)) return usage_error("--rx-text needs a file");
        } else if (a == "--audio-out") {
            if (!value(&o->audio_files.out_path))
                return usage_error("--audio-out needs a WAV file");
        } else {
            return usage_error("unknown option '" + a + "' (try --help)");
        }
    }
    return -1;
}

// Fills o from the station's settings file, where there is one, then from
// the command line, and checks the whole. A line of the settings file
// chooses the line only where the command line chooses none: --sim and
// --air leave out the file's line and push-to-talk, --air its ports too,
// and --tune the push-to-talk and the rig (and the line, for a recording).
// Returns -1 when the options are good, else the exit status: 0 after
// --help or --version (printed on standard output), 2 after the error's
// line.
int parse_options(int argc, char** argv, Options* o) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    auto given = [&](const char* option) {
        return std::find(args.begin(), args.end(), option) != args.end();
    };
    // A new station, the store check and the help need no settings.
    const bool settings =
        !given("--init") && !given("--check") && !given("--help") && !given("--version");
    std::string text;
    if (settings && read_file(kSettingsFile, &text)) {
        std::vector<Setting> lines;
        std::string error;
        if (!parse_settings(text, &lines, &error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 2;
        }
        for (const Setting& s : lines) {
            const int status =
                parse_arguments({s.option, s.value}, o, [&](const std::string& message) {
                    const bool dashes = message.compare(0, 2, "--") == 0;
                    std::fprintf(stderr, "%s:%d: %s\n", kSettingsFile, s.line,
                                 message.c_str() + (dashes ? 2 : 0));
                    return 2;
                });
            if (status >= 0) return status;
        }
        if (given("--sim") || given("--air")) {
            if (!given("--line")) o->audio_line = false;
            if (!given("--ptt")) o->ptt.clear();
        }
        if (given("--air"))
            for (std::string& port : o->ports) port.clear();
        // The tuning display keys nothing, and a recording is its line.
        if (given("--tune")) {
            o->ptt.clear();
            o->rig.clear();
            if (given("--audio-in") && !given("--line")) o->audio_line = false;
        }
    }
    if (int status = parse_arguments(args, o, usage_error); status >= 0) return status;
    if (o->init && o->init_dir.empty()) return usage_error("--init needs a directory");
    if (o->repair && !o->check) return usage_error("--repair needs --check");
    if (o->check && argc != 1 + o->check_args + o->repair)
        return usage_error("--check takes only a directory and --repair");
    const double shift = std::fabs(o->audio_files.space_hz - o->audio_files.mark_hz);
    if (shift < 85 || shift > 1000)
        return usage_error("the mark and space tones must be 85 to 1000 Hz apart");
    if (o->tune) return tune_options(*o);
    if (o->sim_path.empty() &&
        (!o->audio_files.in_path.empty() || !o->audio_files.out_path.empty()))
        return usage_error("--audio-in and --audio-out need --sim");
    if (!o->ptt.empty() && !o->audio_line)
        return usage_error("--ptt needs --line audio (on a serial line RTS keys the transmitter)");
    if (!o->ptt.empty() && !o->rig.empty())
        return usage_error("--ptt and --rig both key the transmitter: give one of them");
    if (o->audio_line && (!o->sim_path.empty() || !o->air.empty()))
        return usage_error("--line audio cannot be combined with --sim or --air");
    if (o->sim_path.empty() && (o->realtime || !o->outputs.tx_path.empty() ||
                                !o->outputs.trace_path.empty() || !o->outputs.screen_path.empty()))
        return usage_error("--realtime, --tx, --trace and --screen need --sim");
    const bool port_given = !o->ports[0].empty() || !o->ports[1].empty() || !o->ports[2].empty() ||
                            !o->ports[3].empty();
    if (!o->air.empty() && (!o->sim_path.empty() || port_given))
        return usage_error("--air cannot be combined with --sim or --port");
    return -1;
}

// In language, from the sample directory installed with the program for it
// where there is one, so that a packager's or the sysop's changes to it
// reach new stations; else from the list built in.
int init_station(const std::string& dir, texts::Language language) {
    std::vector<std::string> kept;
    std::string error;
    const std::string sample = platform::installed_station_dir(language);
    const bool made = sample.empty()
                          ? platform::write_station(dir, station_files(language), &kept, &error)
                          : platform::copy_station(sample, dir, &kept, &error);
    if (!made) return usage_error(error);
    for (const std::string& name : kept)
        std::printf("vernibox: %s exists and was left alone\n", name.c_str());
    std::printf("vernibox: station directory %s is ready\n", dir.c_str());
    return 0;
}

// Checks (and with --repair mends) the store of the station directory,
// which no station may use meanwhile; status 0 when it is clean at the end.
int check_station(const Options& o) {
    std::string error;
    std::unique_ptr<platform::StationLock> lock = platform::StationLock::take(o.check_dir, &error);
    if (!lock) return usage_error(error);
    if (chdir(o.check_dir.c_str()) != 0)
        return usage_error("cannot enter " + o.check_dir + ": " + std::strerror(errno));
    config();
    const store_check::Limits limits{counter_highest(kLastMsg), counter_highest(kLastBul),
                                     counter_highest(kLastBid)};
    auto print = [](const std::string& line) { std::printf("%s\n", line.c_str()); };
    int found = store_check::check(".", limits, o.repair, print);
    if (o.repair && found > 0) found = store_check::check(".", limits, false, print);
    return found == 0 ? 0 : 1;
}

// Runs the station on the installed back ends until it ends; the machine
// forgets them before they go out of scope, so that no signal can reach a
// back end that is gone.
int run_station(platform::Terminal* terminal, platform::Port* port, platform::Timing* timing,
                platform::System* system, platform::TimeListener* world,
                std::function<void(int)> exit_hook = nullptr) {
    platform::install(terminal, port, timing, system, world);
    if (exit_hook) platform::set_exit_hook(std::move(exit_hook));
    int status = 0;
    try {
        station::main();
    } catch (const platform::ProgramExit& e) {
        status = e.status;
    }
    transcript_flush();
    platform::uninstall();
    return status;
}

// The port, or with a rig a port that keys the rig too (kept in keeper).
platform::Port* keyed_by_rig(platform::Port* port,
                             std::unique_ptr<platform::RigKeyedPort>* keeper) {
    platform::Rig* rig = platform::rig();
    if (!rig) return port;
    *keeper = std::make_unique<platform::RigKeyedPort>(*port, *rig);
    return keeper->get();
}

// Takes the user's terminal, unless the run is headless; false with a
// message when it cannot be used.
bool open_terminal(const Options& o, std::unique_ptr<platform::TtyTerminal>* terminal,
                   std::string* error) {
    if (o.headless || !isatty(STDOUT_FILENO)) return true;
    *terminal = platform::TtyTerminal::open(STDIN_FILENO, STDOUT_FILENO, *error);
    return *terminal != nullptr;
}

// The station on a real line (a serial port or the shared air), with the
// system clock, the speaker and the user's terminal.
int run_in_real_time(const Options& o, platform::Port* port) {
    std::string error;
    std::unique_ptr<platform::Speaker> speaker;
    if (o.audio_line && o.speaker == "auto") {
        // The sound card is the radio's now: its tone must not go on the air.
        std::string ignored;
        speaker = platform::open_speaker("pcspkr", &ignored);
        if (!speaker) speaker = platform::open_speaker("none", &ignored);
    } else {
        speaker = platform::open_speaker(o.speaker, &error);
    }
    if (!speaker) return usage_error(error);
    platform::RealTiming timing;
    timing.set_speaker(speaker.get());
    // The line's own history lets reception lag a busy machine's wake-ups.
    if (platform::InputHistory* history = port->history()) timing.set_input(history);
    std::fprintf(stderr, "vernibox: %s\n", timing.use_realtime_priority().c_str());
    platform::RealSystem system;
    std::unique_ptr<platform::TtyTerminal> terminal;
    if (!open_terminal(o, &terminal, &error)) return usage_error(error);
    return run_station(terminal.get(), port, &timing, &system, nullptr);
}

// The COM port (0 to 3) that line 1 of the terminal's configuration file
// chooses, as the terminal compares it; -1 when it names none (or there is
// no file), and the terminal keeps the mailbox's port.
int terminal_port() {
    std::ifstream in("TERVALDO.CFG", std::ios::binary);
    std::string line;
    if (!std::getline(in, line)) return -1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    for (int i = 0; i < 4; ++i)
        if (line == "COM" + std::to_string(i + 1)) return i;
    return -1;
}

// A device given for a port that neither configuration file uses is never
// opened: most likely the sysop meant the port that is used.
void warn_of_unused_ports(const Options& o, int mailbox_com) {
    const int terminal_com = terminal_port();
    std::string used = "COM" + std::to_string(mailbox_com + 1) + " (mailbox.cfg)";
    if (terminal_com >= 0 && terminal_com != mailbox_com)
        used += " and COM" + std::to_string(terminal_com + 1) + " (TERVALDO.CFG)";
    for (int i = 0; i < 4; ++i)
        if (!o.ports[i].empty() && i != mailbox_com && i != terminal_com)
            std::fprintf(stderr,
                         "vernibox: warning: --port COM%d=%s is not used; the station uses %s\n",
                         i + 1, o.ports[i].c_str(), used.c_str());
}

// The station on a real serial port. The port it will use is opened (and
// its keying lines dropped) before the screen is touched, so that a bad
// device is refused with one line.
int run_on_the_air(const Options& o) {
    config();
    // A port number outside 1 to 4 leaves the second port's registers selected.
    const int com = comm_port >= 0 && comm_port <= 3 ? comm_port : 1;
    warn_of_unused_ports(o, com);
    platform::SerialPort port({o.ports[0], o.ports[1], o.ports[2], o.ports[3]},
                              platform::linux_serial_sys());
    std::string error;
    if (!port.open_port(com, &error)) return usage_error(error);
    std::unique_ptr<platform::RigKeyedPort> keyed;
    return run_in_real_time(o, keyed_by_rig(&port, &keyed));
}

// The station on the shared air of this machine, as on a serial port.
int run_on_shared_air(const Options& o) {
    std::string error;
    std::unique_ptr<platform::AirPort> port = platform::AirPort::join(o.air, &error);
    if (!port) return usage_error(error);
    std::unique_ptr<platform::RigKeyedPort> keyed;
    return run_in_real_time(o, keyed_by_rig(port.get(), &keyed));
}

// The station with the sound card as its modem, keying through a serial
// line's RTS or DTR, through the rig, or by VOX.
int run_on_sound_card(const Options& o) {
    std::string error;
    std::unique_ptr<platform::Ptt> ptt;
    if (platform::Rig* rig = platform::rig()) ptt = std::make_unique<platform::RigPtt>(*rig);
    if (!o.ptt.empty()) {
        ptt = platform::PttLine::open(o.ptt, platform::linux_serial_sys(), &error);
        if (!ptt) return usage_error(error);
    }
    platform::SoundCardSettings settings;
    settings.device = o.audio_device;
    settings.mark_hz = o.audio_files.mark_hz;
    settings.space_hz = o.audio_files.space_hz;
    std::unique_ptr<platform::SoundCardPort> port =
        platform::SoundCardPort::open(settings, std::move(ptt), &error);
    if (!port) return usage_error(error);
    return run_in_real_time(o, port.get());
}

// The station on the simulated line and keyboard of the scenario file, in
// virtual time (or paced to the wall clock with --realtime), optionally fed
// from and recorded to WAV files; at its end the last screen dump is taken
// and the recording finished. An unreadable or bad scenario, or outputs and
// devices that cannot be opened, give status 2.
int run_simulated(const Options& o) {
    std::string text, error;
    if (!read_file(o.sim_path, &text)) return usage_error("cannot read " + o.sim_path);
    platform::Scenario scenario;
    if (!platform::parse_scenario(text, &scenario, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }
    platform::SimLine line;
    if (!line.open(scenario, o.outputs, &platform::machine().screen, &error))
        return usage_error(error);
    // Virtual time runs ahead of the wall clock, so there the tone is only
    // recorded.
    std::unique_ptr<platform::Speaker> speaker;
    std::unique_ptr<platform::Timing> timing;
    if (o.realtime) {
        speaker = platform::open_speaker(o.speaker, &error);
        if (!speaker) return usage_error(error);
        auto real = std::make_unique<platform::RealTiming>();
        real->set_speaker(speaker.get());
        timing = std::move(real);
    } else {
        timing = std::make_unique<platform::VirtualTiming>();
    }
    platform::SimPort sim_port(line, *timing);
    platform::AudioFileLine audio(line, *timing);
    const bool audio_files = !o.audio_files.in_path.empty() || !o.audio_files.out_path.empty();
    if (audio_files && !audio.open(o.audio_files, &error)) return usage_error(error);
    std::unique_ptr<platform::RigKeyedPort> keyed;
    platform::Port* port =
        keyed_by_rig(audio_files ? static_cast<platform::Port*>(&audio) : &sim_port, &keyed);
    platform::TimeListener* world =
        audio_files ? static_cast<platform::TimeListener*>(&audio) : &line;
    platform::VirtualSystem system(*timing,
                                   scenario.has_clock ? scenario.clock_start : std::time(nullptr));
    std::unique_ptr<platform::TtyTerminal> terminal;
    if (!open_terminal(o, &terminal, &error)) return usage_error(error);
    std::function<void(int)> at_exit = [&](int) {
        const int64_t now = platform::machine().timing->now_us();
        if (!o.outputs.screen_path.empty()) line.dump(now);
        std::string failure;
        if (audio_files && !audio.finish(now, &failure))
            std::fprintf(stderr, "vernibox: %s\n", failure.c_str());
    };
    return run_station(terminal.get(), port, timing.get(), &system, world, at_exit);
}

}  // namespace

// Chooses what to run from the options: a new station directory, the
// store check, the tuning display, the shared air, the sound card, a serial
// port or a scenario. A station holds its directory's lock while it runs.
int main(int argc, char** argv) {
    // The real disk under every DOS file, --check and --init included.
    static platform::LinuxFiles disk;
    platform::set_files(&disk);
    if (int status = file_command(argc, argv); status >= 0) return status;
    Options o;
    if (int status = parse_options(argc, argv, &o); status >= 0) return status;
    texts::state.language = o.language;
    if (o.init) return init_station(o.init_dir, o.language);
    if (o.check) return check_station(o);
    if (o.tune) return tune(o);
    std::string error;
    const std::unique_ptr<platform::StationLock> lock = platform::StationLock::take(".", &error);
    if (!lock) return usage_error(error);
    transcript::state.on = true;
    if (!o.rx_text_path.empty()) {
        rx_text = std::fopen(o.rx_text_path.c_str(), "w");
        if (!rx_text) return usage_error("cannot create " + o.rx_text_path);
        receiver_hooks.shown = copy_shown;
    }
    // Opened before the line, so that a rig that is not there is refused
    // before anything is keyed; forgotten before it closes.
    std::unique_ptr<platform::HamlibRig> rig;
    if (!o.rig.empty() && !(rig = platform::HamlibRig::open(o.rig, &error)))
        return usage_error(error);
    platform::set_rig(rig.get());
    struct Forget {
        ~Forget() { platform::set_rig(nullptr); }
    } forget;
    if (!o.air.empty()) return run_on_shared_air(o);
    if (o.audio_line) return run_on_sound_card(o);
    return o.sim_path.empty() ? run_on_the_air(o) : run_simulated(o);
}
