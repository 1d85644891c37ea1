// The tuning display as a program of its own: the receiver's audio from the
// sound card (or a recording) shown as a spectrum, a waterfall and the
// readings of the sound-card modem, so that the operator can set the audio
// level and find a station before starting the mailbox. Owns nothing
// between runs.
#pragma once

#include <string>

namespace platform {

// Where the audio comes from and how the display is shown.
struct TuningSettings {
    std::string device = "default";  // the ALSA device, when there is no recording
    std::string wav_path;            // a recording to show in place of the sound card
    double mark_hz = 2125;
    double space_hz = 2295;
    bool realtime = false;    // a recording is paced to the wall clock
    bool headless = false;    // nothing is drawn
    std::string screen_path;  // a screen dump is appended here at the end
};

// Runs the display until Esc (or Ctrl-C, or SIGTERM/SIGINT/SIGHUP), or for a
// recording until its end (and on a terminal then until Esc). Returns the
// exit status: 0 for those ends, 1 when the sound device stops, 2 with one
// line on standard error when the device, recording, terminal or dump file
// cannot be opened.
int run_tuning(const TuningSettings& settings);

}  // namespace platform
