/*
 * Loads the shared library named by ORVSDI_LIBRARY, fills a table with the addresses of its
 * exports and keeps that one table for the rest of the process.
 */
#include "sdk_library.h"

#include <gtest/gtest.h>

#include <string>

namespace {

SdkLibrary load() {
    SdkLibrary library;
    const std::string path = ORVSDI_LIBRARY;
    library.module = LoadLibraryW(std::u16string(path.begin(), path.end()).c_str());
    EXPECT_NE(library.module, nullptr) << path;
    if (!library.module)
        return library;
#define SDK_BIND(name)                                                                             \
    library.name = reinterpret_cast<decltype(&::name)>(GetProcAddress(library.module, #name));     \
    EXPECT_NE(library.name, nullptr) << #name;
    SDK_PART1_FUNCTIONS(SDK_BIND)
    SDK_PART2_FUNCTIONS(SDK_BIND)
#undef SDK_BIND
    return library;
}

} // namespace

const SdkLibrary& sdk() {
    // The expectations in load() run only on the first call, so later tests see a failed load only
    // as null pointers.
    static const SdkLibrary library = load();
    return library;
}
