// The fixture of the kernel layer's tests: a fresh VELMORA_HOME, a fake machine booted with the
// test driver, the driver's "EVT" lines from the debugger output, and a check that the request
// checker stayed silent unless the test took its reports.
#pragma once

#include "fake_machine.h"

#include "ntddk.h"
#include "velm/kernel/test_api.h"
#include "windows.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

namespace velm::kernel::testkit {

// Gives a test its own home directory and a captured debugger output, then boots the fake cards on
// request. SetUp does not boot, so a derived fixture or test calls boot before it uses card or
// opens a device. Driver output reaches capture, which keeps the event lines for events to return.
// TearDown shuts the layer down and fails the test if checker reports remain that take_reports was
// not called for.
class KernelTest : public ::testing::Test {
protected:
    void SetUp() override {
        static std::atomic<int> counter;
        // The process id separates test programs running at the same time, the counter the tests
        // within one program.
        home_ = std::filesystem::temp_directory_path() /
                ("velm_kernel_" + std::to_string(getpid()) + "_" + std::to_string(counter++));
        std::filesystem::create_directories(home_);
        setenv("VELMORA_HOME", home_.c_str(), 1);
        win32::set_debug_output_capture([this](std::u16string_view text) { capture(text); });
    }
    void TearDown() override {
        // Shutdown comes first, so that its output is still captured and its reports are counted
        // below. The capture holds this fixture's pointer and must be removed before the fixture
        // is destroyed.
        test::shutdown();
        win32::set_debug_output_capture({});
        EXPECT_TRUE(reports_taken_ || test::reports().empty()) << first_report();
        std::filesystem::remove_all(home_);
    }

    void boot(size_t cards = 1) {
        machine = std::make_shared<FakeMachine>(cards);
        ASSERT_EQ(test::boot(machine, VELM_TEST_DRIVER), STATUS_SUCCESS);
        for (size_t i = 0; i < cards; i++)
            ASSERT_TRUE(test::device_started(i));
        // Reports and events from starting up are dropped, so a test sees what happened after
        // boot.
        test::clear_reports();
        clear_events();
    }

    // Valid after boot, for an index below the number of cards; neither is checked here.
    FakeCard& card(size_t index = 0) { return *machine->cards[index]; }

    static std::u16string dos_path(size_t board) {
        // Board 0 gives VTEST_00. The zero is fixed text, so the two-digit form holds for boards 0
        // to 9.
        std::string text = "\\\\.\\VTEST_0" + std::to_string(board);
        return std::u16string(text.begin(), text.end());
    }
    static HANDLE open(size_t board = 0, DWORD flags = 0) {
        return CreateFileW(dos_path(board).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                           OPEN_EXISTING, flags, nullptr);
    }
    static BOOL control(HANDLE h, DWORD code, const void* in = nullptr, DWORD in_size = 0,
                        void* out = nullptr, DWORD out_size = 0) {
        DWORD bytes = 0;
        // The byte count is dropped; a test that checks it calls DeviceIoControl itself.
        return DeviceIoControl(h, code, const_cast<void*>(in), in_size, out, out_size, &bytes,
                               nullptr);
    }
    // Leaves an IOCTL_TEST_HOLD request pending on an overlapped handle.
    static void hold(HANDLE overlapped_handle, OVERLAPPED* ov) {
        *ov = {};
        // FALSE with ERROR_IO_PENDING is the expected outcome. The caller keeps ov alive until the
        // request ends, because completion writes into it.
        EXPECT_FALSE(DeviceIoControl(overlapped_handle, IOCTL_TEST_HOLD, nullptr, 0, nullptr, 0,
                                     nullptr, ov));
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_IO_PENDING);
    }
    static TEST_STATS stats(HANDLE h) {
        TEST_STATS s{};
        EXPECT_TRUE(control(h, IOCTL_TEST_STATS, nullptr, 0, &s, sizeof(s)));
        return s;
    }

    // The checker's reports, which the test then owns.
    std::vector<test::ReportKind> take_reports() {
        reports_taken_ = true;
        std::vector<test::ReportKind> kinds;
        for (auto& r : test::reports())
            kinds.push_back(r.kind);
        return kinds;
    }

    std::vector<std::string> events() {
        // Returns a copy made under the lock, so a test can walk it while driver threads add
        // lines.
        std::lock_guard guard(events_lock_);
        return events_;
    }
    void clear_events() {
        std::lock_guard guard(events_lock_);
        events_.clear();
    }

    std::shared_ptr<FakeMachine> machine;

private:
    void capture(std::u16string_view text) {
        if (!text.starts_with(u"EVT "))
            return;
        // "EVT card on" with its newline is stored as "card on". Units are narrowed one by one,
        // which suits ASCII text.
        std::string line(text.begin() + 4, text.end());
        while (!line.empty() && line.back() == '\n')
            line.pop_back();
        std::lock_guard guard(events_lock_);
        events_.push_back(line);
    }
    static std::string first_report() {
        auto all = test::reports();
        return all.empty() ? "" : "checker: " + all.front().text;
    }

    std::filesystem::path home_;
    bool reports_taken_ = false;
    std::mutex events_lock_;
    std::vector<std::string> events_;
};

} // namespace velm::kernel::testkit
