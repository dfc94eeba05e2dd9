#include "sim_machine_fixture.h"

#include <windows.h>

namespace {

void set_dword(HKEY key, const WCHAR* name, DWORD value) {
    RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
}

// The SDK's log to the debugger, every severity, in the shortest record layout.
void enable_sdk_debugger_log() {
    HKEY key = nullptr;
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
    set_dword(key, u"LogLevel", 0x10 | 0x10000 | 0x20000); // DMA, warnings, errors
    set_dword(key, u"LogOutput", 1);                       // the debugger
    RegCloseKey(key);
}

void SimMachineTest::SetUp() {
    TempHome::SetUp();
    enable_sdk_debugger_log();
}

void SimMachineTest::TearDown() {
    velm::kernel::test::shutdown();
    machine_.reset();
    TempHome::TearDown();
}

void SimMachineTest::boot(const std::vector<BoardSpec>& boards) {
    velm::sim::MachineConfig config;
    for (const BoardSpec& spec : boards) {
        velm::sim::BoardConfig board;
        board.stepped = true;
        board.location = spec.location;
        board.standard = spec.standard;
        if (spec.one_window)
            board.windows = {4096};
        config.boards.push_back(board);
    }
    machine_ = velm::sim::SimMachine::create(config);
    ASSERT_EQ(velm::kernel::test::boot(machine_, VELMKD_PATH), 0); // STATUS_SUCCESS
}
