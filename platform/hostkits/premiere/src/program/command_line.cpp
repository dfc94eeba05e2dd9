/*
 * Turns the argument vector into SessionOptions in one pass from left to right, stopping at the
 * first argument it cannot accept. Two helpers turn text into a checked number and a path into an
 * absolute UTF-16 file name; they return nothing on failure, and the parser turns that into a
 * message for the user. The check that spans two switches and the default file come after the
 * loop, because they depend on the whole line.
 */
#include "command_line.h"

#include "velm/win32/text.h"

#include <charconv>
#include <filesystem>
#include <string_view>

namespace velm::premierehost {
namespace {

// Accepts the text only if all of it is a decimal number: from_chars must report no error and stop
// exactly at the end. So "12x", "+5", " 5" and an empty text give nothing, as does a value too
// large for long.
std::optional<long> number(std::string_view text) {
    long value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// The module takes at most 255 characters of a file name.
std::optional<std::u16string> movie_file(std::string_view text) {
    std::error_code ec;
    // Made absolute before the length check, so the limit covers the whole path: a short relative
    // name can still fail in a deep directory.
    const auto path = std::filesystem::absolute(std::filesystem::path(text), ec);
    if (ec)
        return std::nullopt;
    auto wide = win32::to_utf16(path.string());
    if (wide.empty() || wide.size() > 255)
        return std::nullopt;
    return wide;
}

} // namespace

std::optional<SessionOptions> parse_command_line(int argc, char** argv, std::string& error) {
    SessionOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const bool has_value = i + 1 < argc;
        const std::string_view value = has_value ? argv[i + 1] : "";
        // Steps i onto the value, and the loop's own ++i then passes it. With "--frames 5" at i =
        // 1, i becomes 2 here and 3 for the next argument. The value was read from i + 1 before
        // this step, so it stays right.
        auto take_value = [&]() -> bool {
            if (!has_value) {
                error = std::string(arg) + " needs a value";
                return false;
            }
            ++i;
            return true;
        };
        if (arg == "--no-video") {
            options.record_video = false;
        } else if (arg == "--no-audio") {
            options.record_audio = false;
        } else if (arg == "--options") {
            options.options_dialog = true;
        } else if (arg == "--plugin") {
            if (!take_value())
                return std::nullopt;
            options.plugin = std::string(value);
        } else if (arg == "--file") {
            if (!take_value())
                return std::nullopt;
            auto file = movie_file(value);
            if (!file) {
                error = "--file " + std::string(value) + ": not a path of at most 255 characters";
                return std::nullopt;
            }
            options.files.push_back(*file);
        } else if (arg == "--frames") {
            if (!take_value())
                return std::nullopt;
            auto n = number(value);
            // The empty case must be tested first, since *n is only valid with a number. The
            // range, both ends included, also lets the cast to uint32_t keep the value.
            if (!n || *n < 1 || *n > 1'000'000) {
                error = "--frames takes a number from 1 to 1000000";
                return std::nullopt;
            }
            options.frames = uint32_t(*n);
        } else if (arg == "--format") {
            if (!take_value())
                return std::nullopt;
            if (value == "YUY2" || value == "yuy2")
                options.video = VideoChoice::yuy2;
            else if (value == "RGB24" || value == "rgb24")
                options.video = VideoChoice::rgb24;
            else {
                error = "--format takes YUY2 or RGB24";
                return std::nullopt;
            }
        } else if (arg == "--audio") {
            if (!take_value())
                return std::nullopt;
            if (value == "24")
                options.audio = AudioChoice::bits24;
            else if (value == "16")
                options.audio = AudioChoice::bits16;
            else {
                error = "--audio takes 24 or 16";
                return std::nullopt;
            }
        } else if (arg == "--interface") {
            if (!take_value())
                return std::nullopt;
            auto n = number(value);
            if (!n || (*n != 11 && *n != 8 && *n != 6 && *n != 4)) {
                error = "--interface takes 11, 8, 6 or 4";
                return std::nullopt;
            }
            options.interface_version = int32_t(*n);
        } else {
            error = "unknown argument " + std::string(arg);
            return std::nullopt;
        }
    }
    // Tested after the loop, since the two switches may come in any order and either one alone is
    // accepted.
    if (!options.record_video && !options.record_audio) {
        error = "--no-video and --no-audio leave nothing to record";
        return std::nullopt;
    }
    if (options.files.empty())
        options.files.push_back(*movie_file("capture.avi"));
    return options;
}

} // namespace velm::premierehost
