// The program's command line.
#pragma once

#include "toolbox/toolbox.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace velm::imaqhost {

// The result of parsing, whose initial values stand for whatever the user left out. kind tells
// which fields count: path for register, those from adaptor on for acquire, none for hwinfo. The
// parser relies on hwinfo being the initial kind.
struct Command {
    enum class Kind { register_adaptor, hwinfo, acquire } kind = Kind::hwinfo;
    std::string path; // register
    // acquire
    std::string adaptor;
    int device_id = 0;
    std::string format; // empty: the device's default
    Acquisition acquisition;
    // Names with their values in the order given; a repeated name is kept and set again in turn.
    std::vector<std::pair<std::string, std::string>> sets;
    // Empty means no MAT-file, and likewise no pictures for picture_dir; both may be given.
    std::string mat_file;
    // Also the prefix of the picture files, as in frames_0001.ppm.
    std::string variable = "frames";
    std::string picture_dir;
};

// The defaults named in this text are written by hand, so a change to an initial value in Command
// or Acquisition has to be made here as well.
inline constexpr char kUsage[] =
    "usage: velm-imaq-host register PATH\n"
    "       velm-imaq-host hwinfo\n"
    "       velm-imaq-host acquire ADAPTOR DEVICE_ID [FORMAT] [options]\n"
    "options of acquire:\n"
    "  --frames N        frames to acquire (default 10)\n"
    "  --interval K      keep one frame of every K (default 1)\n"
    "  --set NAME=VALUE  set a property of the source before the start (repeatable)\n"
    "  --timeout S       seconds to wait for the frames (default 10)\n"
    "  --mat FILE        write the frames to a MAT-file (other variables are kept)\n"
    "  --var NAME        the frames' variable in the MAT-file (default frames; times in "
    "NAME_times)\n"
    "  --ppm DIR         write each frame as a picture file into DIR\n";

// The command, or nothing with an error for the user.
std::optional<Command> parse_command_line(int argc, char** argv, std::string& error);

} // namespace velm::imaqhost
