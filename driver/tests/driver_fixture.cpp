/*
 * Gives each driver test its own simulated machine and the view a Windows client has of the driver
 * on it. SetUp must come before a boot, as it points VELMORA_HOME at a fresh directory and starts
 * capturing the debugger output; boot then builds the machine from a text description and loads
 * the driver. Handles opened through open_path go into one list, which TearDown closes before it
 * shuts the kernel down and checks for leftovers. The request helpers go through one blocking
 * control call and return a Reply, while OpenCard issues its own overlapped request.
 */
#include "driver_fixture.h"

#include "velm/kernel/test_interfaces.h"
#include "velm/win32/debug_output.h"
#include "velm/win32/text.h"

#include <atomic>
#include <fstream>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace velm::driver_test {
namespace {

const char16_t kParametersKey[] = u"SYSTEM\\CurrentControlSet\\Services\\VELMKD\\Parameters";

// Every board of the description runs stepped.
std::string stepped(const std::string& description) {
    // Works word by word, so "board standard=576i50" becomes "board mode=stepped standard=576i50"
    // and a description with several boards gets the mode after each.
    std::istringstream words(description);
    std::string word, out;
    while (words >> word) {
        out += word + " ";
        if (word == "board")
            out += "mode=stepped ";
    }
    return out;
}

std::string first_report() {
    auto reports = kernel::test::reports();
    return reports.empty() ? std::string() : reports.front().text;
}

} // namespace

// Tries the shape at each position in turn: "b%%" is found in "ab12" at position 1. Lower-case
// letters do not match '#', and an empty shape is found in any text.
bool contains_shape(const std::string& text, const std::string& shape) {
    auto fits = [](char c, char s) {
        if (s == '%')
            return c >= '0' && c <= '9';
        if (s == '#')
            return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
        return c == s;
    };
    // Written as a sum because text.size() - shape.size() would wrap around when the shape is the
    // longer one.
    for (size_t at = 0; at + shape.size() <= text.size(); at++) {
        size_t i = 0;
        while (i < shape.size() && fits(text[at + i], shape[i]))
            i++;
        if (i == shape.size())
            return true;
    }
    return false;
}

OpenCard::OpenCard(HANDLE h, ULONG key) : header_(0, key) {
    // A manual-reset event stays signalled once the request ends, so ended can be asked
    // repeatedly.
    ov_.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    BOOL done = DeviceIoControl(h, VELMCTL_OPEN_CARD, const_cast<uint8_t*>(header_.data()),
                                header_.size(), &answer_, sizeof(answer_), nullptr, &ov_);
    // Only ERROR_IO_PENDING counts as pending; a request that completed or was refused at once
    // leaves this false.
    pending_ = !done && GetLastError() == ERROR_IO_PENDING;
}

// Neither cancels nor waits, so the request has to have ended by now: until then it may write to
// answer_ and ov_.
OpenCard::~OpenCard() {
    CloseHandle(ov_.hEvent);
}

bool OpenCard::ended(DWORD timeout_ms) const {
    return WaitForSingleObject(ov_.hEvent, timeout_ms) == WAIT_OBJECT_0;
}

void DriverTest::SetUp() {
    static std::atomic<int> counter;
    // The process id keeps parallel test processes apart, and the counter keeps apart the tests
    // within one process.
    home_ = std::filesystem::temp_directory_path() /
            ("velm_driver_" + std::to_string(getpid()) + "_" + std::to_string(counter++));
    std::filesystem::create_directories(home_);
    setenv("VELMORA_HOME", home_.c_str(), 1);
    // Run directly, the tests run at the time scale CTest gives them.
    setenv("VELMORA_TIME_SCALE", kTestTimeScale, 0);
    // Output may arrive on another thread, hence the lock. The callback holds this, so TearDown
    // has to remove it before the fixture goes away.
    win32::set_debug_output_capture([this](std::u16string_view text) {
        std::lock_guard guard(output_lock_);
        output_ += win32::to_utf8(std::u16string(text));
    });
}

void DriverTest::TearDown() {
    // Closes directly and clears the list afterwards, since close would erase from the list being
    // walked.
    for (HANDLE h : handles_)
        CloseHandle(h);
    handles_.clear();
    kernel::test::shutdown();
    win32::set_debug_output_capture({});
    // These checks come after the shutdown, when the driver should have given everything back;
    // bytes still held under a tag are a leak.
    for (ULONG tag : {0x56656C6Du, 0x74616C67u, 0x74616C74u}) // slot text, log ring, values
        EXPECT_EQ(kernel::test::pool_bytes(tag), 0u) << std::hex << tag;
    EXPECT_TRUE(kernel::test::reports().empty()) << first_report();
    EXPECT_TRUE(kernel::test::dma_faults().empty());
    // The records outlive the fixture, so they are emptied to keep one test's failure from showing
    // up in the next.
    kernel::test::clear_reports();
    kernel::test::clear_dma_faults();
    machine_.reset();
    std::filesystem::remove_all(home_);
}

void DriverTest::boot(const std::string& description) {
    // A failed assertion here leaves only boot, not the calling test, which runs on unless it
    // checks for the failure.
    ASSERT_EQ(boot_status(description), STATUS_SUCCESS);
}

NTSTATUS DriverTest::boot_status(const std::string& description) {
    std::string error;
    machine_ = sim::machine_from_description(stepped(description), error);
    // A description that cannot be parsed fails the test here and is answered with
    // STATUS_UNSUCCESSFUL, without booting anything.
    EXPECT_TRUE(machine_) << error;
    return machine_ ? kernel::test::boot(machine_, VELM_DRIVER_PATH) : STATUS_UNSUCCESSFUL;
}

std::vector<std::u16string> DriverTest::interface_paths(const GUID& guid) {
    return kernel::test::interface_paths(guid);
}

HANDLE DriverTest::open_path(const std::u16string& path, DWORD flags) {
    HANDLE h =
        CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, flags, nullptr);
    // Only valid handles are listed for TearDown; a failed open is returned for the caller to
    // judge.
    if (h != INVALID_HANDLE_VALUE)
        handles_.push_back(h);
    return h;
}

HANDLE DriverTest::open_board(size_t index, DWORD flags) {
    auto paths = interface_paths(GUID_DEVINTERFACE_VELM);
    if (index >= paths.size()) {
        ADD_FAILURE() << "no main interface for board " << index;
        return INVALID_HANDLE_VALUE;
    }
    return open_path(paths[index], flags);
}

void DriverTest::close(HANDLE h) {
    // Forgets the handle first, so TearDown does not close the same value again.
    std::erase(handles_, h);
    CloseHandle(h);
}

Reply DriverTest::control(HANDLE h, ULONG code, const void* in, DWORD in_size, DWORD out_size) {
    Reply r;
    // Zero-filled to the full size asked for, so bytes the driver leaves unwritten read as 0;
    // r.bytes tells how many it returned.
    r.out.assign(out_size, 0);
    r.ok = DeviceIoControl(h, code, const_cast<void*>(in), in_size,
                           out_size ? r.out.data() : nullptr, out_size, &r.bytes, nullptr);
    r.error = r.ok ? 0 : GetLastError();
    return r;
}

// An empty request is passed as a null pointer with size 0.
Reply DriverTest::control(HANDLE h, ULONG code, const Request& in, DWORD out_size) {
    return control(h, code, in.size() ? in.data() : nullptr, in.size(), out_size);
}

ULONG DriverTest::new_key(HANDLE h) {
    // Sent with VELM_KEY_NONE as there is no key yet; the new one follows the 4-byte result.
    Reply r = control(h, VELMCTL_GET_HANDLE, Request(0, VELM_KEY_NONE), 8);
    EXPECT_TRUE(r.ok) << r.error;
    return r.word(4);
}

Reply DriverTest::set_mask(HANDLE h, ULONG key, ULONG mask, UCHAR chnl) {
    return control(h, VELMCTL_SET_ACCESS_MASK, Request(chnl, key).add(mask), 4);
}

ULONG DriverTest::mask_of(HANDLE h, ULONG key) {
    Reply r = control(h, VELMCTL_GET_ACCESS_MASK, Request(0, key), 8);
    EXPECT_TRUE(r.ok) << r.error;
    return r.word(4);
}

VELM_LAST_ERRORS DriverTest::last_errors(HANDLE h) {
    // 28 bytes are the 4-byte result and 24 bytes of error codes, which is why the copy below
    // starts at offset 4.
    Reply r = control(h, VELMCTL_GET_LAST_ERROR, nullptr, 0, 28);
    EXPECT_TRUE(r.ok) << r.error;
    VELM_LAST_ERRORS e{};
    std::memcpy(&e, r.out.data() + 4, sizeof(e));
    return e;
}

Reply DriverTest::read_register(HANDLE h, ULONG key, ULONG64 offset, UCHAR chnl) {
    return control(h, VELMCTL_READ_MEMORY, Request(chnl, key).add(offset), 12);
}

Reply DriverTest::write_register(HANDLE h, ULONG key, ULONG64 offset, ULONG64 value, UCHAR chnl) {
    return control(h, VELMCTL_WRITE_MEMORY, Request(chnl, key).add(offset).add(value), 4);
}

DriverTest::Client DriverTest::client(ULONG mask, size_t board_index) {
    Client c{open_board(board_index), 0};
    // The key must exist before the mask is requested, because the mask is granted to that key.
    c.key = new_key(c.handle);
    if (mask) {
        Reply r = set_mask(c.handle, c.key, mask);
        EXPECT_TRUE(r.ok) << r.error;
    }
    return c;
}

void DriverTest::set_parameter(const char16_t* name, DWORD value) {
    HKEY key;
    // Opens the key or creates it if missing, so a test can set values before its first boot.
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kParametersKey, 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                             sizeof(value)),
              ERROR_SUCCESS);
    RegCloseKey(key);
}

void DriverTest::remove_parameter(const char16_t* name) {
    HKEY key;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kParametersKey, 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // The result is ignored on purpose: removing a value that is not there is no failure.
    RegDeleteValueW(key, name);
    RegCloseKey(key);
}

std::string DriverTest::debugger_output() {
    std::lock_guard guard(output_lock_);
    return output_;
}

void DriverTest::clear_debugger_output() {
    std::lock_guard guard(output_lock_);
    output_.clear();
}

bool DriverTest::eventually(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    // The condition is tested before the clock, so one that already holds succeeds even with a
    // zero time-out. Running out of time only returns false; the caller has to assert on it.
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

std::string DriverTest::read_file(const std::filesystem::path& path) {
    // A file that cannot be opened yields an empty string, the same as an empty file.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace velm::driver_test
