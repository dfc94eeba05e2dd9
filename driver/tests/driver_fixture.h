// The fixture of the driver's tests: a fresh VELMORA_HOME, a simulated machine in stepped mode
// booted with the real driver, boards opened through SetupAPI and CreateFileW, requests through
// DeviceIoControl, the debugger output captured, and at the end a check that the request
// checker and the DMA-fault record stayed empty.
#pragma once

#include "velm_ioctl.h"
#include "velm_regs.h"

#include "ntddk.h"
#include "velm/kernel/test_api.h"
#include "velm/sim/machine.h"
#include "windows.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace velm::driver_test {

// An environment variable's value; nothing when it is unset.
inline std::optional<std::string> environment_value(const char* name) {
    const char* text = std::getenv(name);
    return text ? std::optional<std::string>(text) : std::nullopt;
}

// The kernel's long stalls and the card's clock run this many times faster in the tests.
inline constexpr char kTestTimeScale[] = "20";

// Runs the kernel's stalls at full length while it lives, for a test whose margins are stalls
// against timers.
class FullLengthStalls {
public:
    FullLengthStalls() : saved_(environment_value("VELMORA_TIME_SCALE")) {
        setenv("VELMORA_TIME_SCALE", "1", 1);
    }
    ~FullLengthStalls() {
        if (saved_)
            setenv("VELMORA_TIME_SCALE", saved_->c_str(), 1);
        else
            unsetenv("VELMORA_TIME_SCALE");
    }
    FullLengthStalls(const FullLengthStalls&) = delete;
    FullLengthStalls& operator=(const FullLengthStalls&) = delete;

private:
    std::optional<std::string> saved_;
};

struct Reply {
    BOOL ok = FALSE;
    DWORD error = 0; // GetLastError after a failure
    DWORD bytes = 0;
    std::vector<uint8_t> out;

    ULONG result() const { return word(0); }
    ULONG word(size_t offset) const {
        ULONG v = 0;
        if (offset + 4 <= out.size())
            std::memcpy(&v, out.data() + offset, 4);
        return v;
    }
    ULONG64 qword(size_t offset) const {
        ULONG64 v = 0;
        if (offset + 8 <= out.size())
            std::memcpy(&v, out.data() + offset, 8);
        return v;
    }
};

// A request buffer: the header followed by payload bytes.
class Request {
public:
    Request(UCHAR chnl, ULONG key) {
        VELMCTL_HEADER h{chnl, key};
        append(&h, sizeof(h));
    }
    Request() = default;
    template <class T> Request& add(const T& value) {
        append(&value, sizeof(value));
        return *this;
    }
    Request& resize(size_t size) {
        bytes_.resize(size);
        return *this;
    }
    const uint8_t* data() const { return bytes_.data(); }
    DWORD size() const { return (DWORD)bytes_.size(); }

private:
    void append(const void* p, size_t n) {
        size_t at = bytes_.size();
        bytes_.resize(at + n);
        std::memcpy(bytes_.data() + at, p, n);
    }
    std::vector<uint8_t> bytes_;
};

// A VELMCTL_OPEN_CARD request left pending on an overlapped handle, with its event, header and
// answer.
class OpenCard {
public:
    OpenCard(HANDLE h, ULONG key);
    ~OpenCard();
    OpenCard(const OpenCard&) = delete;
    OpenCard& operator=(const OpenCard&) = delete;
    bool pending() const { return pending_; }
    bool ended(DWORD timeout_ms) const;
    NTSTATUS status() const { return (NTSTATUS)ov_.Internal; }
    OVERLAPPED* overlapped() { return &ov_; }

private:
    Request header_;
    ULONG answer_ = 0;
    OVERLAPPED ov_{};
    bool pending_ = false;
};

// Whether `text` contains `shape`, where '%' stands for a decimal digit and '#' for an upper-case
// hexadecimal digit; every other character stands for itself.
bool contains_shape(const std::string& text, const std::string& shape);
// A run of n characters of `shape` ("#" or "%").
inline std::string digits(char shape, size_t n) {
    return std::string(n, shape);
}

class DriverTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Boots a machine from a description; every board is stepped.
    void boot(const std::string& description = "board");
    // The same, answering the boot's status (a machine whose only card does not start fails).
    NTSTATUS boot_status(const std::string& description);
    std::shared_ptr<sim::Board> board(size_t index = 0) { return machine_->board(index); }

    // Device paths of an interface class, in SetupAPI's order.
    static std::vector<std::u16string> interface_paths(const GUID& guid);
    // Opens board `index` through its main interface; closed at the end of the test.
    HANDLE open_board(size_t index = 0, DWORD flags = 0);
    HANDLE open_path(const std::u16string& path, DWORD flags = 0);
    void close(HANDLE h);

    static Reply control(HANDLE h, ULONG code, const Request& in, DWORD out_size);
    static Reply control(HANDLE h, ULONG code, const void* in, DWORD in_size, DWORD out_size);

    // Instance and access helpers (channel 0 unless given).
    static ULONG new_key(HANDLE h);
    static Reply set_mask(HANDLE h, ULONG key, ULONG mask, UCHAR chnl = 0);
    static ULONG mask_of(HANDLE h, ULONG key);
    static VELM_LAST_ERRORS last_errors(HANDLE h);
    static Reply read_register(HANDLE h, ULONG key, ULONG64 offset, UCHAR chnl = 0);
    static Reply write_register(HANDLE h, ULONG key, ULONG64 offset, ULONG64 value, UCHAR chnl = 0);
    // A handle with a key that owns `mask`.
    struct Client {
        HANDLE handle;
        ULONG key;
    };
    Client client(ULONG mask = 0, size_t board_index = 0);

    // Parameters key values (REG_DWORD), removed with `remove`.
    static void set_parameter(const char16_t* name, DWORD value);
    static void remove_parameter(const char16_t* name);

    // The debugger output since the start of the test (or the last clear).
    std::string debugger_output();
    void clear_debugger_output();
    // Waits until `done` holds, or fails the test after the time-out.
    static bool eventually(const std::function<bool()>& done,
                           std::chrono::milliseconds timeout = std::chrono::seconds(10));

    std::filesystem::path home() const { return home_; }
    std::filesystem::path log_file() const { return home_ / "drive_c" / "velmkd.log"; }
    static std::string read_file(const std::filesystem::path& path);

    std::shared_ptr<sim::SimMachine> machine_;

private:
    std::filesystem::path home_;
    std::vector<HANDLE> handles_;
    std::mutex output_lock_;
    std::string output_;
};

} // namespace velm::driver_test
