/*
 * Drives the driver's kernel log with fuzzed records and checks its output against a model
 * composed alongside. A case starts the log for the ring or the debugger, sends one to six records
 * through it, and builds the expected line of each record whose category passes the level. The
 * lines gather in patterns that leave the clock digits open, and at the end the one for the chosen
 * output is compared with what the log produced. The log's state is global, so a case has to start
 * it and empty the debugger capture before its first record.
 */
#include "kernel_log_case.h"

#include "fuzz_check.h"
#include "log/log_state.h"
#include "text_pattern.h"

#include "velm/win32/text.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace velm::fuzz {
namespace {

constexpr size_t kLineMax = VELM_LOG_LINE_BYTES - 1;
constexpr size_t kTextMax = 10000; // outside text longer than a line
constexpr int kMaxRecords = 6;

const ULONG kCategories[] = {LOG_INF, LOG_DMA, LOG_URT, LOG_CSC, LOG_STA,
                             LOG_SDI, LOG_I2C, LOG_REG, LOG_WRN, LOG_ERR};

std::string category_prefix(ULONG category) {
    // Paired with kCategories by index: an entry added to one table must be added at the same
    // place in the other.
    static const char* const kPrefixes[] = {"INF: ", "DMA: ", "URT: ", "CSC: ", "STA: ",
                                            "SDI: ", "I2C: ", "REG: ", "WRN: ", "ERR: ERROR!!! "};
    for (size_t i = 0; i < std::size(kCategories); ++i)
        if (kCategories[i] == category)
            return kPrefixes[i];
    // Only an exact match earns a prefix, so a random mask that merely contains a known category's
    // bits gets none.
    return "";
}

// The first call only counts; the second writes the text, and its terminator lands on the string's
// own.
template <class... A> std::string c_format(const char* format, A... args) {
    const int n = std::snprintf(nullptr, 0, format, args...);
    std::string text(static_cast<size_t>(n), '\0');
    std::snprintf(text.data(), text.size() + 1, format, args...);
    return text;
}

// Sends one record through one of the driver's formats; returns the message it should carry.
std::string emit(FuzzedDataProvider& data, ULONG category) {
    // A zero byte ends the text early for the log and the C library alike, as both get c_str().
    const std::string text = data.ConsumeRandomLengthString(kTextMax);
    const int number = data.ConsumeIntegral<int>();
    const ULONG value = data.ConsumeIntegral<ULONG>();
// Gives the same arguments to the log and to the C library. It also returns, which is why the
// cases need no break.
#define VELM_EMIT(...)                                                                             \
    TalKM_LogOutput(category, __VA_ARGS__);                                                        \
    return c_format(__VA_ARGS__)
    switch (data.ConsumeIntegralInRange(0, 4)) {
    case 0:
        VELM_EMIT("Slot info: Num=%i, Desc=%s\r\n", number, text.c_str());
    case 1:
        VELM_EMIT("%s failed, status=0x%08X\r\n", text.c_str(), value);
    case 2:
        VELM_EMIT("%s -> LEAVE, status=0x%08X\r\n", text.c_str(), value);
    case 3:
        VELM_EMIT("UNKNOWN IOCTL: 0x%08X\r\n", value);
    default:
        VELM_EMIT("WdfRequestCompleteWithInformation, Request=0x%08X, status=0x%08X, len=%i\r\n",
                  value, static_cast<ULONG>(number), number);
    }
#undef VELM_EMIT
}

ULONG pick_category(FuzzedDataProvider& data) {
    // Half the records take any 32-bit value, zero included, which no level lets through.
    if (data.ConsumeBool())
        return data.ConsumeIntegral<ULONG>();
    return kCategories[data.ConsumeIntegralInRange<size_t>(0, std::size(kCategories) - 1)];
}

// One line as the log composes it: a head of clock readings (banner, and counter and time for
// the ring) whose digits may be any, and the rest: prefix, category prefix and message.
struct Line {
    std::string clock_head;
    std::string rest;

    template <class C> void add_to(TextPattern<C>& pattern) const {
        if constexpr (sizeof(C) == 1) {
            pattern.digits_free(clock_head);
            pattern.literal(rest);
        } else { // the head is ASCII, so converting the parts converts the whole line
            pattern.digits_free(win32::to_utf16(clock_head));
            pattern.literal(win32::to_utf16(rest));
        }
    }
};

Line line_of(size_t index, bool ring, ULONG category, const std::string& message) {
    Line line;
    // Only the first line written carries the banner.
    if (index == 0)
        line.clock_head = "TalKM_Log: Logging stated at: 00/00/0000, 00:00:00\r\n";
    if (ring) {
        char counter[32];
        std::snprintf(counter, sizeof(counter), "%08x\t0000.00000000\t",
                      static_cast<unsigned>(index));
        line.clock_head += counter;
    }
    line.rest = VELM_LOG_PREFIX + category_prefix(category) + message.substr(0, kLineMax);
    // The head counts towards the line limit. The banner is 52 bytes and the ring's counter and
    // time 23, so the first ring line leaves 8191 - 75 = 8116 bytes for the rest.
    line.rest.resize(std::min(line.rest.size(), kLineMax - line.clock_head.size()));
    return line;
}

std::string take_ring() {
    // Room for a full ring and the two-byte line break that marks a cut.
    std::string taken(g_Log.Ring.Size + 2, '\0');
    KIRQL old = Log_AcquireRecordLock();
    const ULONG n =
        LogRing_Take(&g_Log.Ring, reinterpret_cast<UCHAR*>(taken.data()), (ULONG)taken.size());
    Log_ReleaseRecordLock(old);
    taken.resize(n);
    return taken;
}

void check_ring(const TextPattern<char>& all) {
    const std::string taken = take_ring();
    const size_t size = g_Log.Ring.Size;
    // With a ring of S bytes, S bytes of lines must come back whole and unmarked, while S + 1 must
    // come back as a line break and the last S bytes, S + 2 in all.
    if (all.size() <= size) {
        require(all.matches(taken), "the ring did not give back the records' lines");
        return;
    }
    require(taken.size() == size + 2 && taken.compare(0, 2, "\r\n") == 0,
            "an overflowing ring did not mark the cut");
    require(all.matches_tail(taken.substr(2)), "an overflowing ring lost its newest bytes");
}

} // namespace

void prepare_kernel_log(const std::filesystem::path& home) {
    std::filesystem::create_directories(home / "drive_c");
}

void close_kernel_log() {
    TalKM_LogClose();
}

void run_kernel_log_case(FuzzedDataProvider& data, testsupport::DebugCapture& capture) {
    const bool ring = data.ConsumeBool();
    const ULONG level = data.ConsumeBool() ? 0xFFFFFFFFu : data.ConsumeIntegral<ULONG>();
    const ULONG ring_size = data.ConsumeIntegralInRange<ULONG>(0, 3 * VELM_LOG_MIN_RING);
    const NTSTATUS started =
        TalKM_LogInit(VELM_LOG_FILE_NAME, VELM_LOG_PREFIX, level,
                      ring ? VELM_LOG_TO_RING : VELM_LOG_TO_DEBUGGER, TRUE, ring_size);
    require(NT_SUCCESS(started), "the kernel log did not start");
    // Drops whatever starting the log sent to the debugger, so that only the records are compared.
    capture.take();

    TextPattern<char> ring_text;
    TextPattern<char16_t> debugger_text;
    size_t written = 0;
    for (int n = data.ConsumeIntegralInRange(1, kMaxRecords); n > 0; --n) {
        const ULONG category = pick_category(data);
        const std::string message = emit(data, category);
        // A filtered record must leave no trace and takes no index: if the first is filtered, the
        // second gets counter 0 and the banner.
        if ((category & level) == 0)
            continue;
        const Line line = line_of(written++, ring, category, message);
        line.add_to(ring_text);
        line.add_to(debugger_text);
    }
    if (ring) {
        require(capture.take().empty(), "the ring log wrote to the debugger");
        check_ring(ring_text);
        return;
    }
    require(debugger_text.matches(capture.take()), "the debugger did not get the records' lines");
}

} // namespace velm::fuzz
