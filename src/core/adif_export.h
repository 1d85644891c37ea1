// `vernibox --adif`: the station logbook (qso_log.dat) as an ADIF 3.1 file
// for other logging programs and QSL services. The log's records are read
// with the logbook's own reading; the local date and time each record holds
// become UTC through the C library's time zone. No state.
#pragma once

#include <string>

// The ADIF band ("20m", "70cm") of the text typed for a band: metres
// ("20", "20m", "20 м"), centimetres ("70cm") or megahertz ("14", "3.5",
// "14.080 MHz"); a plain number that is a band in metres is read as metres
// ("10" is 10 m). nullptr when the text names no band.
const char* adif_band(const std::string& typed);

// Writes the log of the current directory to path (standard output when
// path is empty or "-"). A damaged record is left out with one line on
// standard error. Returns the exit status: 0 when every record was written,
// 1 when some were left out, 2 (with a line on standard error) when the log
// cannot be opened or the file cannot be written.
int adif_export(const std::string& path);
