/*
 * Turns a text description into a MachineConfig, or into an error message at the first word that
 * can't be used. The text is split into words, and each key=value word goes through a table of
 * small parsers that write into the board described last. Helpers report failure by returning
 * false, and apply_setting() and parse_machine_description() add the word and the board number to
 * the message. The time scale comes from the environment, not from the text.
 */
#include "velm/sim/description.h"

#include "velm/sim/standards.h"
#include "velm_regs.h"

#include <cctype>
#include <charconv>
#include <cstdlib>
#include <functional>
#include <map>

namespace velm::sim {

BoardConfig::BoardConfig() : vendor_id(VELM_PCI_VENDOR_ID) {}

// An unset variable, text that doesn't start with a number, zero, a negative value and NaN all
// fall back to 1.0. Text after the number is ignored, so "2x" gives 2.
double time_scale_from_environment() {
    const char* text = std::getenv("VELMORA_TIME_SCALE");
    if (text == nullptr) {
        return 1.0;
    }
    char* end = nullptr;
    double scale = std::strtod(text, &end);
    return (end != text && scale > 0) ? scale : 1.0;
}

// Has one board with default settings, unlike parsing an empty description, which gives a machine
// with no boards.
MachineConfig default_machine_config() {
    MachineConfig config;
    config.boards.emplace_back();
    config.time_scale = time_scale_from_environment();
    return config;
}

namespace {

// Splits a description into words: whitespace, ';' and newlines separate; '#' starts a comment
// that runs to the end of the line; double quotes keep spaces inside a value.
bool split_words(std::string_view text, std::vector<std::string>& words, std::string& error) {
    std::string word;
    bool quoted = false;
    bool in_word = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        // Inside quotes, separators, newlines and '#' are plain text. The quotes themselves are
        // dropped, so location="a b" becomes the single word location=a b.
        if (quoted) {
            if (c == '"') {
                quoted = false;
            } else {
                word += c;
            }
            continue;
        }
        // A '#' also ends a word it touches: "slot=3#x" yields "slot=3". The scan stops on the
        // newline or at the end of the text, and treating the character as a newline makes the
        // code below close the open word.
        if (c == '#') {
            while (i < text.size() && text[i] != '\n') {
                ++i;
            }
            c = '\n';
        }
        if (c == '"') {
            // Setting in_word here lets an empty pair of quotes count as a word of its own.
            quoted = in_word = true;
        } else if (std::isspace(static_cast<unsigned char>(c)) || c == ';') {
            if (in_word) {
                words.push_back(std::move(word));
                // A moved-from string has an unspecified value, so it is cleared before the next
                // word is collected.
                word.clear();
                in_word = false;
            }
        } else {
            word += c;
            in_word = true;
        }
    }
    if (quoted) {
        error = "unterminated quote";
        return false;
    }
    // The last word may have no separator after it.
    if (in_word) {
        words.push_back(std::move(word));
    }
    return true;
}

// Accepts decimal or 0x-prefixed hex, and only if the whole text is used: "0x10" is 16, while
// "10k", "-1", a bare "0x" and a value too large for 64 bits are refused.
bool parse_number(std::string_view text, uint64_t& value) {
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        base = 16;
    }
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    return ec == std::errc() && end == text.data() + text.size() && !text.empty();
}

// The bound is checked before the narrowing cast. With a maximum of 0xFFFF, 65536 is refused
// instead of turning into 0 in a 16-bit field. On failure out keeps its value.
template <typename T> bool parse_bounded(std::string_view text, T& out, uint64_t max) {
    uint64_t value = 0;
    if (!parse_number(text, value) || value > max) {
        return false;
    }
    out = static_cast<T>(value);
    return true;
}

// Matches the exact, case-sensitive name and leaves out untouched when there is none, so a caller
// can try a second table afterwards.
template <typename E>
bool parse_choice(std::string_view text, const std::map<std::string_view, E>& choices, E& out) {
    auto it = choices.find(text);
    if (it == choices.end()) {
        return false;
    }
    out = it->second;
    return true;
}

// With count set, the text is a number from 0 to 6 and makes that many windows of the register
// window size. Otherwise it is a comma-separated list of sizes, such as "4096,0x10000". Clearing
// first means a repeated key replaces the earlier list.
bool parse_windows(std::string_view text, std::vector<uint64_t>& sizes, bool count) {
    sizes.clear();
    if (count) {
        unsigned n = 0;
        if (!parse_bounded(text, n, 6)) {
            return false;
        }
        sizes.assign(n, VELM_REG_WINDOW_SIZE);
        return true;
    }
    while (!text.empty()) {
        size_t comma = text.find(',');
        uint64_t size = 0;
        // Without a comma, substr(0, npos) takes the rest of the text. An empty item before a
        // comma fails as a number, but a single comma at the end is accepted because nothing is
        // left to parse.
        if (!parse_number(text.substr(0, comma), size) || size == 0 || size % 4096 != 0) {
            return false;
        }
        sizes.push_back(size);
        text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
    }
    // A type 0 PCI header has room for six BARs.
    return !sizes.empty() && sizes.size() <= 6;
}

const std::map<std::string_view, OneShotFault> kOneShotFaults{
    {"abort", OneShotFault::dma_abort},
    {"overrun", OneShotFault::fifo_overrun},
    {"ptrq", OneShotFault::ptrq_abort},
    {"pair", OneShotFault::paired_completions},
};

const std::map<std::string_view, ScheduledKind> kScheduledKinds{
    {"loss", ScheduledKind::signal_loss},
    {"change", ScheduledKind::format_change},
    {"remove", ScheduledKind::removal},
};

// kind@frame[+gap][:argument]
bool parse_scheduled_fault(std::string_view text, ScheduledFault& fault) {
    // The text is cut from the outside in: "loss@10+5" gives frame 10 and gap 5, and "abort@30:1"
    // gives frame 30 and channel 1. The argument comes off before the '+' search, so a plus sign
    // inside it isn't taken for a gap.
    size_t at = text.find('@');
    if (at == std::string_view::npos) {
        return false;
    }
    std::string_view kind = text.substr(0, at);
    std::string_view rest = text.substr(at + 1);
    std::string_view argument;
    if (size_t colon = rest.find(':'); colon != std::string_view::npos) {
        argument = rest.substr(colon + 1);
        rest = rest.substr(0, colon);
    }
    if (size_t plus = rest.find('+'); plus != std::string_view::npos) {
        uint64_t gap = 0;
        if (!parse_number(rest.substr(plus + 1), gap)) {
            return false;
        }
        fault.gap = gap;
        rest = rest.substr(0, plus);
    }
    if (!parse_number(rest, fault.frame)) {
        return false;
    }
    // The table that knows the name decides the kind: names in the first are one-shot faults, the
    // rest must be in kScheduledKinds.
    if (parse_choice(kind, kOneShotFaults, fault.one_shot)) {
        fault.kind = ScheduledKind::one_shot;
        // A one-shot fault takes no gap, and its optional argument is channel 0 or 1. Without one
        // the channel keeps its default.
        return (argument.empty() || parse_bounded(argument, fault.channel, 1)) && !fault.gap;
    }
    if (!parse_choice(kind, kScheduledKinds, fault.kind)) {
        return false;
    }
    if (fault.kind == ScheduledKind::format_change) {
        fault.standard = std::string(argument);
        return find_standard(argument) != nullptr;
    }
    return argument.empty();
}

// Two fixed words set a lasting flag on the board; anything else must parse as a scheduled fault.
// Those are appended, so several fault= settings add up, where most other keys overwrite.
bool parse_fault(std::string_view text, BoardConfig& board) {
    if (text == "i2c-stuck") {
        board.i2c_stuck = true;
        return true;
    }
    if (text == "pattern-mismatch") {
        board.pattern_mismatch = true;
        return true;
    }
    ScheduledFault fault;
    if (!parse_scheduled_fault(text, fault)) {
        return false;
    }
    board.faults.push_back(std::move(fault));
    return true;
}

using KeyParser = std::function<bool(std::string_view, BoardConfig&)>;

// Built on the first call and shared from then on. A parser may store its value before it has
// checked it, which does no harm because a false result makes parse_machine_description() discard
// the whole configuration.
const std::map<std::string_view, KeyParser>& key_parsers() {
    static const std::map<std::string_view, KeyParser> parsers{
        {"vendor", [](auto v, auto& b) { return parse_bounded(v, b.vendor_id, 0xFFFF); }},
        {"device", [](auto v, auto& b) { return parse_bounded(v, b.device_id, 0xFFFF); }},
        {"windows", [](auto v, auto& b) { return parse_windows(v, b.windows, true); }},
        {"bars", [](auto v, auto& b) { return parse_windows(v, b.windows, false); }},
        {"slot",
         [](auto v, auto& b) {
             uint32_t slot = 0;
             bool ok = parse_bounded(v, slot, 0xFFFF);
             b.slot = slot;
             return ok;
         }},
        {"location",
         [](auto v, auto& b) {
             b.location = std::string(v);
             return !v.empty();
         }},
        {"standard",
         [](auto v, auto& b) {
             b.standard = std::string(v);
             // "none" is let through by hand, as it needs no entry among the known standards.
             return v == "none" || find_standard(v) != nullptr;
         }},
        {"pattern",
         [](auto v, auto& b) {
             static const std::map<std::string_view, Pattern> names{
                 {"bars", Pattern::bars}, {"grey", Pattern::grey},   {"black", Pattern::black},
                 {"red", Pattern::red},   {"green", Pattern::green}, {"blue", Pattern::blue},
                 {"ramp", Pattern::ramp}};
             return parse_choice(v, names, b.pattern);
         }},
        {"audio",
         [](auto v, auto& b) {
             static const std::map<std::string_view, AudioContent> names{
                 {"tone", AudioContent::tone},
                 {"silence", AudioContent::silence},
                 {"none", AudioContent::none}};
             return parse_choice(v, names, b.audio);
         }},
        {"tone", [](auto v, auto& b) { return parse_bounded(v, b.tone_hz, 24000) && b.tone_hz; }},
        {"uart",
         [](auto v, auto& b) {
             static const std::map<std::string_view, UartFarEnd> names{
                 {"loopback", UartFarEnd::loopback},
                 {"silent", UartFarEnd::silent},
                 {"peer", UartFarEnd::peer}};
             return parse_choice(v, names, b.uart);
         }},
        {"mode",
         [](auto v, auto& b) {
             static const std::map<std::string_view, bool> names{{"free", false},
                                                                 {"stepped", true}};
             return parse_choice(v, names, b.stepped);
         }},
        {"i2c-busy", [](auto v, auto& b) { return parse_bounded(v, b.i2c_busy_reads, 1000000); }},
        {"dma-busy", [](auto v, auto& b) { return parse_bounded(v, b.dma_busy_reads, 1000000); }},
        {"regset", [](auto v, auto& b) { return parse_bounded(v, b.receiver_register_set, 1); }},
        {"gap", [](auto v, auto& b) { return parse_bounded(v, b.gap_frames, 1u << 30); }},
        {"fault", [](auto v, auto& b) { return parse_fault(v, b); }},
    };
    return parsers;
}

bool apply_setting(std::string_view word, BoardConfig& board, std::string& error) {
    // Only the first '=' splits the word, so a value may contain more of them.
    size_t eq = word.find('=');
    if (eq == std::string_view::npos) {
        error = "expected key=value: '" + std::string(word) + "'";
        return false;
    }
    std::string_view key = word.substr(0, eq);
    auto it = key_parsers().find(key);
    if (it == key_parsers().end()) {
        error = "unknown key '" + std::string(key) + "'";
        return false;
    }
    if (!it->second(word.substr(eq + 1), board)) {
        error = "bad value in '" + std::string(word) + "'";
        return false;
    }
    return true;
}

} // namespace

std::optional<MachineConfig> parse_machine_description(std::string_view text, std::string& error) {
    std::vector<std::string> words;
    if (!split_words(text, words, error)) {
        return std::nullopt;
    }
    MachineConfig config;
    // No key sets the time scale, so this is its only source here.
    config.time_scale = time_scale_from_environment();
    for (const auto& word : words) {
        if (word == "board") {
            config.boards.emplace_back();
            continue;
        }
        // Settings ahead of any "board" word create the first board themselves: "slot=1 board
        // slot=2" describes two boards, "board slot=1" only one.
        if (config.boards.empty()) {
            config.boards.emplace_back();
        }
        if (!apply_setting(word, config.boards.back(), error)) {
            // The size is the current board's number counted from 1, since settings go to the last
            // board.
            error = "board " + std::to_string(config.boards.size()) + ": " + error;
            return std::nullopt;
        }
    }
    return config;
}

} // namespace velm::sim
