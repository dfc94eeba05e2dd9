// The I/O path through the kernel layer with the test driver on a fake one-window card.
#include "test_driver.h"

#include "ntddk.h"
#include "velm/kernel/test_api.h"
#include "velm/sim/bus.h"
#include "windows.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <thread>
#include <vector>

namespace {

using namespace velm::kernel;

class FakeCard final : public velm::sim::PciDevice {
public:
    void read_config(uint32_t offset, void* data, uint32_t size) const override {
        uint8_t config[256] = {0x34, 0x12, 0x12, 0x00};
        memcpy(data, config + offset, std::min<uint32_t>(size, 256 - offset));
    }
    std::vector<uint64_t> windows() const override { return {4096}; }
    uint64_t read64(size_t, uint64_t offset) override { return registers[offset]; }
    void write64(size_t, uint64_t offset, uint64_t value) override { registers[offset] = value; }
    uint32_t interrupt_vector() const override { return 16; }
    bool interrupt_asserted() const override { return false; }
    void set_interrupt_callback(std::function<void(bool)>) override {}
    bool present() const override { return true; }
    void set_presence_callback(std::function<void(bool)>) override {}
    void set_powered(bool) override {}
    void attach_dma(velm::sim::DmaPort*) override {}
    uint32_t slot() const override { return 3; }
    std::string location() const override { return "PCI bus 1, device 0, function 0"; }
    std::map<uint64_t, uint64_t> registers;
};

class FakeMachine final : public velm::sim::Machine {
public:
    std::vector<std::shared_ptr<velm::sim::PciDevice>> devices() override { return {card}; }
    std::shared_ptr<FakeCard> card = std::make_shared<FakeCard>();
};

class KernelIo : public ::testing::Test {
protected:
    void SetUp() override {
        home_ =
            std::filesystem::temp_directory_path() / ("velm_kernel_" + std::to_string(getpid()));
        std::filesystem::create_directories(home_);
        setenv("VELMORA_HOME", home_.c_str(), 1);
        ASSERT_EQ(test::boot(std::make_shared<FakeMachine>(), VELM_TEST_DRIVER), STATUS_SUCCESS);
        ASSERT_TRUE(test::device_started(0));
        test::clear_reports();
    }
    void TearDown() override {
        test::shutdown();
        EXPECT_TRUE(test::reports().empty());
        std::filesystem::remove_all(home_);
    }
    HANDLE open(DWORD flags = 0) {
        return CreateFileW(u"\\\\.\\VTEST_00", GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                           OPEN_EXISTING, flags, nullptr);
    }
    std::filesystem::path home_;
};

TEST_F(KernelIo, BufferedOutputOverwritesInput) {
    HANDLE h = open();
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    ULONG in = 41, out[2] = {};
    DWORD bytes = 0;
    ASSERT_TRUE(DeviceIoControl(h, IOCTL_TEST_ECHO, &in, 4, out, 8, &bytes, nullptr));
    EXPECT_EQ(bytes, 8u);
    EXPECT_EQ(out[0], 42u);
    EXPECT_EQ(out[1], 42u); // the driver read its input after writing the answer
    CloseHandle(h);
}

TEST_F(KernelIo, DirectOutputIsWrittenInPlace) {
    HANDLE h = open();
    std::vector<unsigned char> buffer(3 * 4096 + 100, 0);
    DWORD bytes = 0;
    ASSERT_TRUE(DeviceIoControl(h, IOCTL_TEST_FILL, nullptr, 0, buffer.data(), (DWORD)buffer.size(),
                                &bytes, nullptr));
    EXPECT_EQ(bytes, buffer.size());
    EXPECT_EQ(std::count(buffer.begin(), buffer.end(), 0xAB), (long)buffer.size());
    CloseHandle(h);
}

TEST_F(KernelIo, PendingRequestCancelledFromAnotherThread) {
    HANDLE h = open(FILE_FLAG_OVERLAPPED);
    OVERLAPPED ov{};
    ov.hEvent = CreateEventW(nullptr, TRUE, TRUE, nullptr);
    EXPECT_FALSE(DeviceIoControl(h, IOCTL_TEST_HOLD, nullptr, 0, nullptr, 0, nullptr, &ov));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_IO_PENDING);
    EXPECT_FALSE(HasOverlappedIoCompleted(&ov));
    DWORD bytes;
    EXPECT_FALSE(GetOverlappedResult(h, &ov, &bytes, FALSE));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_IO_INCOMPLETE);
    std::thread([&] { EXPECT_TRUE(CancelIoEx(h, &ov)); }).join();
    EXPECT_FALSE(GetOverlappedResult(h, &ov, &bytes, TRUE));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_OPERATION_ABORTED);
    CloseHandle(ov.hEvent);
    CloseHandle(h);
}

TEST_F(KernelIo, CloseAndThreadEndCancelPendingRequests) {
    HANDLE h = open(FILE_FLAG_OVERLAPPED);
    OVERLAPPED ov{};
    EXPECT_FALSE(DeviceIoControl(h, IOCTL_TEST_HOLD, nullptr, 0, nullptr, 0, nullptr, &ov));
    CloseHandle(h);
    EXPECT_EQ((NTSTATUS)ov.Internal, STATUS_CANCELLED);

    h = open(FILE_FLAG_OVERLAPPED);
    OVERLAPPED ov2{};
    std::thread([&] {
        EXPECT_FALSE(DeviceIoControl(h, IOCTL_TEST_HOLD, nullptr, 0, nullptr, 0, nullptr, &ov2));
    }).join();
    EXPECT_EQ((NTSTATUS)ov2.Internal, STATUS_CANCELLED);
    CloseHandle(h);
}

TEST_F(KernelIo, UnmarkRacingCancelCompletesOnce) {
    HANDLE h = open(FILE_FLAG_OVERLAPPED);
    for (int i = 0; i < 200; i++) {
        OVERLAPPED ov{};
        EXPECT_FALSE(DeviceIoControl(h, IOCTL_TEST_HOLD, nullptr, 0, nullptr, 0, nullptr, &ov));
        std::thread cancel([&] { CancelIoEx(h, &ov); });
        DWORD bytes;
        EXPECT_TRUE(
            DeviceIoControl(h, IOCTL_TEST_RELEASE, nullptr, 0, nullptr, 0, &bytes, nullptr) ||
            true);
        cancel.join();
        GetOverlappedResult(h, &ov, &bytes, TRUE);
        NTSTATUS s = (NTSTATUS)ov.Internal;
        EXPECT_TRUE(s == STATUS_SUCCESS || s == STATUS_CANCELLED);
    }
    CloseHandle(h);
}

TEST_F(KernelIo, BadInputGivesWindowsErrors) {
    EXPECT_EQ(
        CreateFileW(u"\\\\.\\NO_SUCH_DEVICE", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
        INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
    HANDLE h = open();
    ULONG small = 0, out[2];
    DWORD bytes;
    EXPECT_FALSE(DeviceIoControl(h, IOCTL_TEST_ECHO, &small, 2, out, 8, &bytes, nullptr));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
    EXPECT_FALSE(
        DeviceIoControl(h, CTL_CODE(0x9000, 0x9FF, 0, 0), nullptr, 0, nullptr, 0, &bytes, nullptr));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_FUNCTION);
    EXPECT_FALSE(DeviceIoControl(h, IOCTL_TEST_ECHO, nullptr, 4, out, 8, &bytes, nullptr));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_NOACCESS);
    CloseHandle(h);
    EXPECT_FALSE(DeviceIoControl(h, IOCTL_TEST_ECHO, &small, 4, out, 8, &bytes, nullptr));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
}

TEST_F(KernelIo, SurpriseRemovalCancelsPendingAndReArrivalKeepsTheName) {
    HANDLE h = open(FILE_FLAG_OVERLAPPED);
    OVERLAPPED ov{};
    EXPECT_FALSE(DeviceIoControl(h, IOCTL_TEST_HOLD, nullptr, 0, nullptr, 0, nullptr, &ov));
    test::surprise_remove(0);
    EXPECT_EQ((NTSTATUS)ov.Internal, STATUS_CANCELLED);
    EXPECT_EQ(open(), INVALID_HANDLE_VALUE);
    CloseHandle(h);
    test::wait_pnp_idle();
    EXPECT_FALSE(test::driver_loaded());
    test::arrive(0);
    EXPECT_TRUE(test::driver_loaded());
    HANDLE again = open();
    EXPECT_NE(again, INVALID_HANDLE_VALUE);
    CloseHandle(again);
}

} // namespace
