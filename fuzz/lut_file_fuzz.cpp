// Fuzz target: the lookup-table file reader. The input is the file. The reader may only ever
// store an entry under the index its line names, and a table it read must come back unchanged
// through the writer and the reader.
#include "fuzz_check.h"
#include "sdk_log.h"
#include "velm/testsupport/testsupport.h"

#include "ORVSDI.h"
#include "velm/win32/text.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

namespace {

using velm::fuzz::require;

std::unique_ptr<velm::testsupport::TempHome> g_home;
std::u16string g_input_path;
std::u16string g_copy_path;

// Every entry's Input is its index, the outputs a pattern `seed` chooses.
std::unique_ptr<ORVSDI_LUT> patterned_table(unsigned seed) {
    auto lut = std::make_unique<ORVSDI_LUT>();
    for (unsigned i = 0; i < 256; ++i)
        lut->Entries[i] = {static_cast<BYTE>(i * 7 + seed), static_cast<BYTE>(i * 13 + seed),
                           static_cast<BYTE>(i * 29 + seed), static_cast<BYTE>(i)};
    return lut;
}

void write_input(const uint8_t* data, size_t size) {
    std::ofstream out(velm::win32::to_utf8(g_input_path), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    require(out.good(), "the input file could not be written");
}

void check_indexes(const ORVSDI_LUT& lut) {
    for (unsigned i = 0; i < 256; ++i)
        require(lut.Entries[i].Input == i, "an entry was stored under another index");
}

void check_round_trip(const ORVSDI_LUT& read) {
    require(ORVSDI_WriteLUTFileW(&read, g_copy_path.c_str()) == ORVSDI_STATUS_OK,
            "a table that was read could not be written");
    auto again = patterned_table(101);
    require(ORVSDI_ReadLUTFileW(again.get(), g_copy_path.c_str()) == ORVSDI_STATUS_OK,
            "a written table could not be read back");
    require(std::memcmp(again.get(), &read, sizeof(read)) == 0,
            "a table changed through writing and reading");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_home = std::make_unique<velm::testsupport::TempHome>("fuzz");
    g_input_path = velm::win32::to_utf16((g_home->path() / "input.lut").string());
    g_copy_path = velm::win32::to_utf16((g_home->path() / "copy.lut").string());
    velm::fuzz::open_sdk_log();
    std::atexit([] { g_home.reset(); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    write_input(data, size);
    auto lut = patterned_table(0);
    const BYTE status = ORVSDI_ReadLUTFileW(lut.get(), g_input_path.c_str());
    require(status == ORVSDI_STATUS_OK || status == ORVSDI_STATUS_FAILED,
            "the reader answered " + std::to_string(status));
    check_indexes(*lut);
    if (status == ORVSDI_STATUS_OK)
        check_round_trip(*lut);
    return 0;
}
