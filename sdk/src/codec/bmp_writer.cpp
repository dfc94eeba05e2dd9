/*
 * Writes a decoded frame as an uncompressed 24-bit BMP through an open file handle. The size is
 * checked first, then the header is built in memory and sent ahead of the rows, both through a
 * loop that copes with partial writes. The handle stays open, and a failure midway leaves what was
 * already written.
 */
#include "bmp_writer.h"

#include <algorithm>
#include <array>

namespace orvsdi {

namespace {

constexpr uint32_t kHeaderBytes = 54;
// WriteFile takes a 32-bit count, so larger images go out in pieces of at most 1 GiB.
constexpr DWORD kMaxWrite = 1u << 30;

void put16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

void put32(uint8_t* p, uint32_t v) {
    put16(p, uint16_t(v));
    put16(p + 2, uint16_t(v >> 16));
}

std::array<uint8_t, kHeaderBytes> bmp_header(const DecodedFrame& f) {
    std::array<uint8_t, kHeaderBytes> h{};
    const auto image = static_cast<uint32_t>(f.bytes());
    put16(&h[0], 0x4D42);
    put32(&h[2], kHeaderBytes + image);
    put32(&h[10], kHeaderBytes);
    put32(&h[14], 40);
    put32(&h[18], uint32_t(f.width()));
    // A positive height tells BMP readers that the first row stored is the bottom one.
    put32(&h[22], uint32_t(f.height()));
    put16(&h[26], 1);
    put16(&h[28], 24);
    put32(&h[34], image);
    return h;
}

bool write_all(HANDLE file, const uint8_t* data, uint64_t bytes) {
    while (bytes > 0) {
        const DWORD chunk = static_cast<DWORD>(std::min<uint64_t>(bytes, kMaxWrite));
        DWORD done = 0;
        // A write that succeeds with no progress also ends the loop, which would otherwise never
        // finish.
        if (!WriteFile(file, data, chunk, &done, nullptr) || done == 0)
            return false;
        data += done;
        bytes -= done;
    }
    return true;
}

} // namespace

BYTE write_bmp(const log::Site& site, HANDLE file, const DecodedFrame& frame) {
    if (kHeaderBytes + frame.bytes() > 0xFFFFFFFFu) {
        log::record(site, log::kError, ORVSDI_STATUS_FAILED,
                    u"Image of %I64u bytes too large for a BMP file", frame.bytes());
        return ORVSDI_STATUS_FAILED;
    }
    const auto header = bmp_header(frame);
    if (!write_all(file, header.data(), header.size()) ||
        !write_all(file, frame.data(), frame.bytes())) {
        const DWORD error = GetLastError();
        log::record(site, log::kError, error, u"WriteFile failed (%d)", error);
        return ORVSDI_STATUS_FAILED;
    }
    return ORVSDI_STATUS_OK;
}

} // namespace orvsdi
