// The program's command line.
#pragma once

#include "session/session.h"

#include <optional>
#include <string>

namespace velm::premierehost {

// Printed to stdout for a lone --help, and to stderr after the error when the line is rejected.
// The parser sets no default for the frames or the interface version but leaves what
// SessionOptions starts with, so a change to those values there must be repeated in this text.
inline constexpr char kUsage[] =
    "usage: velm-premiere-host [options]\n"
    "  --plugin PATH       the record module (default: the name VelmRecorder)\n"
    "  --file FILE         record into FILE; repeat for recordings one after another\n"
    "                      (default capture.avi)\n"
    "  --frames N          frames to capture per recording (default 50)\n"
    "  --format F          YUY2 or RGB24, chosen in the module's options dialog\n"
    "  --audio BITS        24 or 16, chosen in the module's options dialog\n"
    "  --no-video          record audio only\n"
    "  --no-audio          record video only\n"
    "  --options           show the module's options dialog\n"
    "  --interface N       the host's interface version: 11 (default), 8, 6 or 4\n";

// The session's options, or nothing with an error for the user.
std::optional<SessionOptions> parse_command_line(int argc, char** argv, std::string& error);

} // namespace velm::premierehost
