// The statistics registers of a channel's window, split into the 19 words of VELM_STATISTICS.
#include "log/log.h"
#include "registers.h"
#include "sdi.h"

namespace {

// Reads a channel's eight statistics registers and cuts them into the answer's words. kWords names
// a register and a bit range for each word, and its order is the order of the words in the answer.
// VelmSTAT_GetStatistics reads all registers before it splits any, so words cut from one register
// belong to the same reading.
struct Word {
    unsigned reg; // index into kRegisters
    unsigned first, last;
};

struct Register {
    ULONG offset;
    PCSTR log;
};

const Register kRegisters[] = {
    {REG_STAT_BUFFER_STATUS, "REG_STAT_BUFFER_STATUS=0x%016I64X\r\n"},
    {REG_STAT_NUM_PIXELS, "REG_STAT_NUM_PIXELS=0x%016I64X\r\n"},
    {REG_STAT_NUM_LINES, "REG_STAT_NUM_LINES=0x%016I64X\r\n"},
    {REG_STAT_NUM_DROP, "REG_STAT_NUM_DROP=0x%016I64X\r\n"},
    {REG_STAT_NUM_OVERRUN, "REG_STAT_NUM_OVERRUN=0x%016I64X\r\n"},
    {REG_STAT_DMA_PERF, "REG_STAT_DMA_PERF=0x%016I64X\r\n"},
    {REG_STAT_DMA_PERF_TIMED, "REG_STAT_DMA_PERF_TIMED=0x%016I64X\r\n"},
    {REG_STAT_DMA_TIMESTAMP, "REG_STAT_DMA_TIMESTAMP=0x%016I64X\r\n"},
};

// Indexes kRegisters, so both must keep the same order.
enum { kBuffer, kPixels, kLines, kDrop, kOverrun, kPerf, kPerfTimed, kStamp, kRegisterCount };

// Bits 12 to 15 of kPerf are not reported. A value of 0x0004000300020A15 there gives the words
// 0x15, 0xA, 2, 3 and 4.
const Word kWords[] = {
    {kBuffer, 0, 15},     {kBuffer, 16, 31},   {kBuffer, 32, 47},    {kBuffer, 48, 63},
    {kPixels, 0, 15},     {kLines, 0, 15},     {kDrop, 0, 15},       {kOverrun, 0, 15},
    {kPerf, 0, 7},        {kPerf, 8, 11},      {kPerf, 16, 31},      {kPerf, 32, 47},
    {kPerf, 48, 63},      {kPerfTimed, 0, 15}, {kPerfTimed, 16, 31}, {kPerfTimed, 32, 47},
    {kPerfTimed, 48, 63}, {kStamp, 0, 31},     {kStamp, 32, 63},
};

// Checks the number of words only; their order has to be kept by hand.
static_assert(sizeof(kWords) / sizeof(kWords[0]) == sizeof(VELM_STATISTICS) / sizeof(ULONG));

} // namespace

NTSTATUS VelmSTAT_GetStatistics(PVELM_DEVICE_CONTEXT ctx, const VELMCTL_HEADER* header,
                                PVOID answer) {
    unsigned c = velm_channel_of(header->Chnl);
    ULONG64 values[kRegisterCount];
    for (unsigned i = 0; i < kRegisterCount; ++i) {
        values[i] = Velm_ReadReg(ctx, c, kRegisters[i].offset);
        TalKM_LogOutput(LOG_STA, kRegisters[i].log, values[i]);
    }
    VELM_STATISTICS stats;
    for (unsigned i = 0; i < sizeof(kWords) / sizeof(kWords[0]); ++i)
        stats.Words[i] =
            (ULONG)velm_field_get(values[kWords[i].reg], kWords[i].first, kWords[i].last);
    auto* out = static_cast<PUCHAR>(answer);
    // The words follow the Result ULONG at the start of the answer.
    RtlCopyMemory(out + sizeof(ULONG), &stats, sizeof(stats));
    static_cast<VELM_ANSWER*>(answer)->Result = 0;
    ctx->MainError[c] = 0;
    return STATUS_SUCCESS;
}
