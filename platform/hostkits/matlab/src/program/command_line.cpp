/*
 * Turns the program's arguments into a Command, or into an error text for the user. The verb is
 * settled first, then the operands of acquire by position, and the rest is read as pairs of an
 * option and its value. Parsing ends at the first thing that does not fit, and no partly filled
 * command is returned. Only the form of the arguments is checked here; whether an adaptor, device,
 * format or property exists is found out when the command runs.
 */
#include "command_line.h"

#include <charconv>
#include <cstring>

namespace velm::imaqhost {
namespace {

// The whole text must be the number: "10x" fails because reading ends before the x. Leading
// spaces, a plus sign and values out of range for T fail too.
template <class T> bool number(const char* text, T& value) {
    const char* end = text + std::strlen(text);
    auto [last, ec] = std::from_chars(text, end, value);
    return ec == std::errc() && last == end;
}

// The options after the acquire command's operands.
bool parse_option(char** argv, int argc, int& i, Command& command, std::string& error) {
    const std::string option = argv[i];
    // An empty value counts as missing, so an option cannot be used to clear a default.
    if (i + 1 >= argc || !*argv[i + 1]) {
        error = option + " needs a value";
        return false;
    }
    // Moves the caller's index onto the value; the loop's own step then reaches the next option.
    const char* value = argv[++i];
    double seconds = 0;
    // Name and value are tested together, so a bad value falls through to the error at the end:
    // --frames 0 gives "bad option --frames 0".
    if (option == "--frames" && number(value, command.acquisition.frames) &&
        command.acquisition.frames > 0)
        return true;
    if (option == "--interval" && number(value, command.acquisition.interval) &&
        command.acquisition.interval > 0)
        return true;
    if (option == "--timeout" && number(value, seconds) && seconds > 0) {
        // Fractions are allowed and cut to whole milliseconds: 2.5 becomes 2500.
        command.acquisition.timeout = std::chrono::milliseconds(int64_t(seconds * 1000));
        return true;
    }
    if (option == "--set" && std::strchr(value, '=')) {
        // The split is at the first equals sign, so A=b=c sets A to "b=c", and A= gives an empty
        // value.
        const char* equals = std::strchr(value, '=');
        command.sets.emplace_back(std::string(value, equals), std::string(equals + 1));
        return true;
    }
    if (option == "--mat" || option == "--var" || option == "--ppm") {
        std::string& target = option == "--mat"   ? command.mat_file
                              : option == "--var" ? command.variable
                                                  : command.picture_dir;
        // When an option is repeated, the last value stands.
        target = value;
        return true;
    }
    error = "bad option " + option + " " + value;
    return false;
}

} // namespace

std::optional<Command> parse_command_line(int argc, char** argv, std::string& error) {
    if (argc < 2) {
        error = "no command";
        return std::nullopt;
    }
    Command command;
    const std::string verb = argv[1];
    if (verb == "register" && argc == 3) {
        command.kind = Command::Kind::register_adaptor;
        command.path = argv[2];
        return command;
    }
    // Nothing to fill in: hwinfo is the kind a new Command has.
    if (verb == "hwinfo" && argc == 2)
        return command;
    if (verb != "acquire" || argc < 4) {
        error = "unknown command or wrong operands";
        return std::nullopt;
    }
    command.kind = Command::Kind::acquire;
    command.adaptor = argv[2];
    if (!number(argv[3], command.device_id)) {
        error = std::string("bad device ID ") + argv[3];
        return std::nullopt;
    }
    int i = 4;
    // The format is optional and known by its place: a fifth argument that does not begin with two
    // dashes. Left out, command.format stays empty.
    if (i < argc && std::strncmp(argv[i], "--", 2) != 0)
        command.format = argv[i++];
    for (; i < argc; ++i)
        if (!parse_option(argv, argc, i, command, error))
            return std::nullopt;
    return command;
}

} // namespace velm::imaqhost
