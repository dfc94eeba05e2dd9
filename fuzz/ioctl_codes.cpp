/*
 * Draws request codes and buffer sizes from the fuzz input. A code is picked first, and its table
 * entry then supplies the minimum sizes that the input and output sizes are drawn around; codes
 * without an entry fall back to the header minimums. The functions share no state, so the same
 * input bytes give the same request. confine_register_write works on the finished input buffer and
 * has to run after its last change.
 */
#include "ioctl_codes.h"

#include "velm_ioctl.h"
#include "velm_regs.h"

#include <algorithm>
#include <cstring>

namespace velm::fuzz {
namespace {

constexpr size_t kBufferedLimit = 1200;  // a little above the largest record
constexpr size_t kDirectLimit = 1 << 16; // frame memory offered to the DMA requests

// Registers that hold values only: the test pattern, gains, the converter, the statistics.
constexpr ULONG kPlainRegisters[] = {
    REG_TEST_PATTERN,    REG_RGB_GAIN,       REG_CSC_OFFSET,    REG_CSC_Y_COEFF,
    REG_CSC_R_COEFF,     REG_CSC_G_COEFF,    REG_CSC_B_COEFF,   REG_CSC_LIMIT,
    REG_STAT_NUM_PIXELS, REG_STAT_NUM_LINES, REG_STAT_NUM_DROP, REG_STAT_NUM_OVERRUN,
};

ULONG table_code(FuzzedDataProvider& data) {
    return velm_ioctls[data.ConsumeIntegralInRange<size_t>(0, VELM_IOCTL_COUNT - 1)].code;
}

// Another function, transfer method or access next to a code of the table.
ULONG nearby_code(FuzzedDataProvider& data) {
    // In a CTL_CODE value the method is bits 0 and 1, the function starts at bit 2 and the access
    // is bits 14 and 15. Adding 4 therefore moves to the next function, and XOR with 1 to 3
    // shifted by 14 always changes the access. The first two cases can also give back the table
    // code itself.
    const ULONG code = table_code(data);
    switch (data.ConsumeIntegralInRange(0, 3)) {
    case 0:
        return code + 4 * static_cast<ULONG>(data.ConsumeIntegralInRange(-2, 2));
    case 1:
        return (code & ~3u) | data.ConsumeIntegralInRange(0u, 3u);
    case 2:
        return code ^ (static_cast<ULONG>(data.ConsumeIntegralInRange(1, 3)) << 14);
    default:
        return code ^ (1u << data.ConsumeIntegralInRange(0, 31));
    }
}

ULONG serial_code(FuzzedDataProvider& data) {
    return CTL_CODE(FILE_DEVICE_SERIAL_PORT, data.ConsumeIntegralInRange(0, 40),
                    data.ConsumeIntegralInRange(0, 3), 0);
}

const VELM_IOCTL_INFO* info_of(ULONG code) {
    return velm_ioctl_info(code);
}

bool frame_memory(ULONG code) {
    const VELM_IOCTL_INFO* info = info_of(code);
    return info && info->route == VELM_ROUTE_FRAME_MEMORY;
}

bool buffer_data(ULONG code) {
    return code == VELMCTL_DMA_SET_BUFFER_DATA_0 || code == VELMCTL_DMA_SET_BUFFER_DATA_1;
}

} // namespace

// Five of the eight draws (3 to 7) give an unchanged table code, so most requests get past the
// code lookup.
ULONG pick_code(FuzzedDataProvider& data) {
    switch (data.ConsumeIntegralInRange(0, 7)) {
    case 0:
        return nearby_code(data);
    case 1:
        return serial_code(data);
    case 2:
        return data.ConsumeIntegral<ULONG>();
    default:
        return table_code(data);
    }
}

// For a minimum of 16 this gives 15, 17, anything from 0 to the limit, or, for two of the five
// draws, 16 itself. A minimum of 0 has no smaller size and stays 0 instead of wrapping around.
size_t pick_size(FuzzedDataProvider& data, size_t minimum, size_t limit) {
    switch (data.ConsumeIntegralInRange(0, 4)) {
    case 0:
        return minimum > 0 ? minimum - 1 : 0;
    case 1:
        return minimum + 1;
    case 2:
        return data.ConsumeIntegralInRange<size_t>(0, limit);
    default:
        return minimum;
    }
}

namespace {

size_t frame_memory_size(FuzzedDataProvider& data, ULONG code, size_t frame_bytes) {
    constexpr size_t kMaxFrames = 3;
    const size_t frames = data.ConsumeIntegralInRange<size_t>(1, kMaxFrames);
    if (buffer_data(code) && data.ConsumeBool())
        return frames * sizeof(DMA_BUFFER_DATA);
    if (frame_bytes && data.ConsumeBool())
        return frames * frame_bytes;
    // Also reached while no frame size is known: sizes around one page, or up to 64 KiB.
    return pick_size(data, VELM_DMA_PAGE_SIZE, kDirectLimit);
}

} // namespace

size_t pick_in_size(FuzzedDataProvider& data, ULONG code) {
    const VELM_IOCTL_INFO* info = info_of(code);
    return pick_size(data, info ? info->in_min : VELM_HEADER_IN_MIN, kBufferedLimit);
}

size_t pick_out_size(FuzzedDataProvider& data, ULONG code, size_t frame_bytes) {
    if (frame_memory(code))
        return frame_memory_size(data, code, frame_bytes);
    const VELM_IOCTL_INFO* info = info_of(code);
    return pick_size(data, info ? info->out_min : VELM_HEADER_OUT_MIN, kBufferedLimit);
}

void confine_register_write(ULONG code, std::vector<uint8_t>& in) {
    constexpr size_t kOffsetAt = offsetof(VELMCTL_MEMORY_REQUEST, Offset);
    if (code != VELMCTL_WRITE_MEMORY || in.size() < kOffsetAt + sizeof(ULONG64))
        return;
    ULONG64 offset;
    std::memcpy(&offset, in.data() + kOffsetAt, sizeof(offset));
    if (offset > VELM_MEMORY_OFFSET_MAX || offset % sizeof(ULONG64) != 0)
        return;
    // An accepted offset is mapped onto the list of 12 registers: offset 104 is slot 13, and 13 %
    // 12 = 1 selects REG_RGB_GAIN.
    offset = kPlainRegisters[(offset / sizeof(ULONG64)) % std::size(kPlainRegisters)];
    std::memcpy(in.data() + kOffsetAt, &offset, sizeof(offset));
}

} // namespace velm::fuzz
