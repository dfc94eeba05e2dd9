// The program's command line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace velm::halconhost {

// The initial values are what the program uses when an option is not given, and kUsage repeats
// them in words, so a change here needs one there.
struct Command {
    // Stays empty until a name is parsed; the parser relies on that to notice a second name or
    // none.
    std::string interface_name;
    // Either 3 or 4 after parsing.
    int32_t version = 4;
    // At least 1 after parsing, as 0 is refused.
    unsigned frames = 5;
    std::string output_dir; // empty: no files
    bool emulate_async = false;
    // In milliseconds, and passed on only with emulate_async; a synchronous grab does not look at
    // it.
    double max_delay = -1;
    bool spy = false;
};

// Printed by main to the error output after the message of a command line that was refused.
inline constexpr char kUsage[] =
    "usage: velm-halcon-host [options] INTERFACE\n"
    "  INTERFACE          an interface name (the module hAcqINTERFACE.so, looked for beside the\n"
    "                     program, on LD_LIBRARY_PATH and in the installed lib/) or a module's\n"
    "                     path\n"
    "options:\n"
    "  --version 4|3      the host's interface version (default 4); a module of the other\n"
    "                     version is refused\n"
    "  --frames N         images to grab (default 5)\n"
    "  --output DIR       write each grab into DIR as imageNNN.tif (the planes as samples, in\n"
    "                     the order the interface delivers them)\n"
    "  --emulate-async    this harness's own emulation, not the interface's: a host thread\n"
    "                     grabs ahead through the synchronous grab, and the images are taken\n"
    "                     with asynchronous grabs\n"
    "  --max-delay MS     the asynchronous grabs' MaxDelay: older images are dropped (default\n"
    "                     -1: any age)\n"
    "  --spy              trace the interface's calls into the host and print them\n";

// The command, or nothing with an error for the user.
std::optional<Command> parse_command_line(int argc, char** argv, std::string& error);

} // namespace velm::halconhost
