/*
 * Turns the program's arguments into a Command, or into one error text for the user.
 * parse_command_line walks the arguments once from left to right and handles the plain switches
 * itself, while options with a value go through parse_value, which converts and checks it. What is
 * left over is the interface name, which must occur exactly once.
 */
#include "command_line.h"

#include <charconv>
#include <cstring>

namespace velm::halconhost {
namespace {

// The whole text must be the number: "5x" and an empty text are refused, and so is "-1" for an
// unsigned value.
template <class T> bool number(const char* text, T& value) {
    const char* end = text + std::strlen(text);
    auto [last, ec] = std::from_chars(text, end, value);
    return ec == std::errc() && last == end;
}

bool parse_value(const std::string& option, const char* value, Command& command) {
    if (option == "--version")
        return number(value, command.version) && (command.version == 3 || command.version == 4);
    if (option == "--frames")
        return number(value, command.frames) && command.frames > 0;
    if (option == "--max-delay")
        return number(value, command.max_delay);
    if (option == "--output") {
        command.output_dir = value;
        return !command.output_dir.empty();
    }
    return false;
}

} // namespace

std::optional<Command> parse_command_line(int argc, char** argv, std::string& error) {
    Command command;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--emulate-async") {
            command.emulate_async = true;
        } else if (argument == "--spy") {
            command.spy = true;
        } else if (argument.starts_with("--")) {
            // Without this bound a last "--frames" would read past the arguments. An unknown
            // option fails in parse_value and gets the same message.
            if (i + 1 >= argc || !parse_value(argument, argv[i + 1], command)) {
                error = "bad or missing value of " + argument;
                return std::nullopt;
            }
            // Steps over the value, which would otherwise be taken for the interface name.
            ++i;
        } else if (command.interface_name.empty()) {
            command.interface_name = argument;
        } else {
            error = "more than one interface";
            return std::nullopt;
        }
    }
    if (command.interface_name.empty()) {
        error = "no interface";
        return std::nullopt;
    }
    return command;
}

} // namespace velm::halconhost
