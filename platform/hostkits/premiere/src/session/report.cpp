// The session's report as the program prints it.
#include "session.h"

#include "velm/win32/text.h"

#include <cstring>
#include <sstream>

namespace velm::premierehost {
namespace {

// A selector missing from the switch ends at "?"; print_calls writes the number in front of the
// name, so such a call can still be identified in the report.
const char* selector_name(int selector) {
    switch (selector) {
    case REC_SEL_SHUTDOWN:
        return "shutdown";
    case REC_SEL_OPEN:
        return "open";
    case REC_SEL_CLOSE:
        return "close";
    case REC_SEL_START_RECORDING:
        return "start recording";
    case REC_SEL_CAPTURE_STEP:
        return "capture step";
    case REC_SEL_STOP_RECORDING:
        return "stop recording";
    case REC_SEL_RELEASE_MOVIE:
        return "release movie";
    case REC_SEL_SHOW_OPTIONS:
        return "options";
    case REC_SEL_START_STREAMS:
        return "start streams";
    case REC_SEL_FRAME_RATE:
        return "frame rate";
    case REC_SEL_PREVIEW_WINDOW:
        return "preview window";
    case REC_SEL_SETUP_INFO:
        return "setup info";
    case REC_SEL_FORMAT_REPORT:
        return "format report";
    case REC_SEL_STARTUP:
        return "startup";
    case REC_SEL_PREP_RECORD:
        return "prepare recording";
    }
    return "?";
}

// Takes the bytes from the highest to the lowest, so 0x41424344 gives "ABCD" whatever the
// machine's byte order. A zero byte is added as a character too, and the result has four
// characters for every code.
std::string four_characters(uint32_t code) {
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8)
        text += char((code >> shift) & 0xFF);
    return text;
}

// The capacity is tested before the character is read, so a name that fills its whole array
// without a terminator ends at the array's end.
std::string wide_text(const WCHAR* text, size_t capacity) {
    size_t length = 0;
    while (length < capacity && text[length])
        ++length;
    return win32::to_utf8(std::u16string_view(text, length));
}

// Selector calls in order; capture steps that answered alike are one line.
void print_calls(std::ostream& out, const std::vector<SelectorCall>& calls) {
    // The loop header has no increment: the body advances i by the length of the run it has just
    // printed.
    for (size_t i = 0; i < calls.size();) {
        size_t same = 1;
        // Only neighbouring capture steps with equal result and expected value are folded. Steps
        // answering 0, 0, 5 that were expected to do so print one line with " x2" and a second
        // line for the 5; other selectors get a line for each call.
        if (calls[i].selector == REC_SEL_CAPTURE_STEP)
            while (i + same < calls.size() && calls[i + same].selector == REC_SEL_CAPTURE_STEP &&
                   calls[i + same].result == calls[i].result &&
                   calls[i + same].expected == calls[i].expected)
                ++same;
        const SelectorCall& c = calls[i];
        out << "selector " << c.selector << " (" << selector_name(c.selector) << ")";
        if (same > 1)
            out << " x" << same;
        out << " -> " << c.result;
        if (c.failed())
            out << "  FAILED, expected " << c.expected;
        if (!c.note.empty())
            out << "  [" << c.note << "]";
        out << "\n";
        // same starts at 1, so the loop moves on even when nothing was folded.
        i += same;
    }
}

// Each part is printed only if its step filled the optional, so a session that ended early simply
// has fewer lines.
void print_module(std::ostream& out, const Report& r) {
    if (r.info) {
        const RecInfo& info = *r.info;
        // The module fills these fixed arrays itself, so both the name and the class text are read
        // with the array's size as a limit.
        out << "module \"" << wide_text(info.name, std::size(info.name)) << "\" "
            << four_characters(info.class_id) << "/" << four_characters(info.file_type) << ", "
            << info.width << "x" << info.height << " at " << info.fps << " fps, video "
            << info.can_video << ", audio " << info.can_audio << ", class "
            << std::string(info.class_guid, strnlen(info.class_guid, sizeof info.class_guid))
            << "\n";
    }
    if (r.setup)
        out << "setup \"" << std::string(r.setup->name, strnlen(r.setup->name, 256)) << "\"\n";
    // show_options() sets both entries together, so testing the first is enough to read the
    // second. Zero means the first text of a pair and any other value the second.
    if (r.options_block[0])
        out << "options: video " << (*r.options_block[0] == 0 ? "YUY2" : "RGB24") << ", audio "
            << (*r.options_block[1] == 0 ? "24 bits" : "16 bits") << "\n";
    if (r.rate)
        out << "frame rate " << r.rate->fps << " fps\n";
    // The rate is held in hundredths: 2997 prints as 29.97. Dividing by 100.0 rather than 100
    // keeps the fraction.
    if (r.format)
        out << "format " << r.format->width << "x" << r.format->height << " at "
            << r.format->fps_x100 / 100.0 << " fps, audio " << r.format->sample_rate << " Hz\n";
}

} // namespace

// A module that did not load has no calls to look through, so the load error has to count as a
// failure by itself.
bool Report::failed_selector() const {
    if (!load_error.empty())
        return true;
    for (const auto& call : calls)
        if (call.failed())
            return true;
    return false;
}

// An entry named "free_unknown" fails the session on whichever thread it came; for the other names
// only calls off the host's thread matter.
bool Report::misplaced_callbacks() const {
    if (host_calls.bad_context)
        return true;
    for (const auto& [name, count] : host_calls.counts)
        if (count.other_threads || name == "free_unknown")
            return true;
    return false;
}

// Memory and suites are judged from the copies that finish() took, so the answer is final only
// after unload() or finish(). Blocks the module still holds at that point fail the session even if
// every selector answered as expected.
bool Report::ok() const {
    return !failed_selector() && !misplaced_callbacks() && memory_left.blocks == 0 &&
           host_calls.suites_held == 0;
}

std::string Report::text() const {
    std::ostringstream out;
    out << "plug-in " << plugin << "\n";
    if (!load_error.empty())
        out << "plug-in not loaded: " << load_error << "\n";
    print_calls(out, calls);
    print_module(out, *this);
    for (const auto& recording : recordings)
        out << "recording " << win32::to_utf8(recording.file) << ": " << recording.steps
            << " frames captured\n";
    out << "host callbacks:";
    for (const auto& [name, count] : host_calls.counts) {
        out << " " << name << " " << count.total();
        if (count.other_threads)
            out << " (" << count.other_threads << " off the host's thread)";
    }
    out << "\n";
    if (host_calls.bad_context)
        out << "callbacks with a foreign context: " << host_calls.bad_context << "\n";
    if (host_calls.suites_held)
        out << "suites not released: " << host_calls.suites_held << "\n";
    out << "host memory left: " << memory_left.blocks << " blocks, " << memory_left.bytes
        << " bytes\n";
    // The verdict is worked out anew from the same fields that were printed above it.
    out << (ok() ? "ok" : "FAILED") << "\n";
    return out.str();
}

} // namespace velm::premierehost
