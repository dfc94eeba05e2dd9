/*
 * Writes the registry values that turn on the SDK's and the driver's logs. SetUp() runs the base
 * fixture first and then writes the SDK's values under HKEY_CURRENT_USER, while the driver's
 * values under HKEY_LOCAL_MACHINE are written only when a test calls for them.
 */
#include "sim_machine_fixture.h"

#include <windows.h>

namespace {

void set_dword(HKEY key, const WCHAR* name, DWORD value) {
    RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
}

// The SDK's log to the debugger, every severity, in the shortest record layout.
void enable_sdk_debugger_log() {
    HKEY key = nullptr;
    // ASSERT_EQ returns from this function on failure, so the values are not written through a
    // null key.
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Bramel\\ORVSDI\\SDK\\Log", 0, nullptr,
                              0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    set_dword(key, u"IdeOutDetail", 1);
    set_dword(key, u"IdeSeverityThrsh", 0);
    RegCloseKey(key);
}

} // namespace

void SimMachineTest::enable_driver_log() {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE,
                              u"SYSTEM\\CurrentControlSet\\Services\\VELMKD\\Parameters", 0,
                              nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    set_dword(key, u"LogEnabled", 1);
    // The three bits combine to 0x30010.
    set_dword(key, u"LogLevel", 0x10 | 0x10000 | 0x20000); // DMA, warnings, errors
    set_dword(key, u"LogOutput", 1);                       // the debugger
    RegCloseKey(key);
}

void SimMachineTest::SetUp() {
    MachineTest::SetUp();
    enable_sdk_debugger_log();
}
