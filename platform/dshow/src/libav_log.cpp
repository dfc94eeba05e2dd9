// libav's log goes to the debugger output, warnings and worse only: the encoders, scalers and
// muxer the layer runs inside a client must not write to the client's terminal.
#include <debugapi.h>

extern "C" {
#include <libavutil/log.h>
}

#include <cstdarg>
#include <string>

namespace velm::dshow {
namespace {

void to_debug_output(void* context, int level, const char* format, va_list args) {
    if (level > AV_LOG_WARNING)
        return;
    // libav may write one line in several calls: the prefix comes with the first, the output
    // with the last.
    thread_local int print_prefix = 1;
    thread_local std::string pending;
    char piece[1024];
    av_log_format_line2(context, level, format, args, piece, sizeof piece, &print_prefix);
    pending += piece;
    if (!pending.empty() && pending.back() == '\n') {
        OutputDebugStringA(pending.c_str());
        pending.clear();
    }
}

// Before any libav call the layer makes: set when the layer is loaded.
const bool g_routed = [] {
    av_log_set_callback(to_debug_output);
    return true;
}();

} // namespace
} // namespace velm::dshow
