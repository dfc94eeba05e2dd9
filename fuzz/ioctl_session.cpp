#include "ioctl_session.h"

#include "fuzz_check.h"
#include "ioctl_request.h"
#include "velm_ioctl.h"

#include "ntddk.h"
#include "velm/kernel/test_interfaces.h"
#include "velm/kernel/test_api.h"

#include <cstdlib>
#include <cstring>

namespace velm::fuzz {
namespace {

// A board with the UART and both windows, and one without either; standard-definition signals
// keep whole frames small enough to register many of them, and a flat picture is the cheapest to
// render.
const char kMachine[] = "board standard=486i59.94 mode=stepped pattern=grey\n"
                        "board device=0x0002 windows=1 standard=576i50 mode=stepped pattern=grey\n";

const char16_t kParametersKey[] = u"SYSTEM\\CurrentControlSet\\Services\\VELMKD\\Parameters";

constexpr ULONG kAllFlagsFree = 0xFFFFFFFFu; // the mask of key 0 when nobody owns a flag
constexpr DWORD kWaitMs = 10000;

void set_parameter(HKEY key, const char16_t* name, DWORD value) {
    require(RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                           sizeof(value)) == ERROR_SUCCESS,
            "RegSetValueExW on the driver's Parameters key");
}

// The kernel log formats its warnings and errors (to the debugger, which goes nowhere): the
// records of refusals and faults, which carry the values of the request that caused them. The
// entry, leave and information records, several per request, are left out: formatted twice on
// their way to the debugger they took about half of each input's time, and the log formatter
// has a target of its own.
constexpr DWORD kLogWarningsAndErrors = 0x10000 | 0x20000;

void enable_kernel_log() {
    HKEY key;
    require(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kParametersKey, 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &key, nullptr) == ERROR_SUCCESS,
            "RegCreateKeyExW of the driver's Parameters key");
    set_parameter(key, u"LogEnabled", 1);
    set_parameter(key, u"LogLevel", kLogWarningsAndErrors);
    set_parameter(key, u"LogOutput", 1);
    RegCloseKey(key);
}

// A buffered request on an overlapped handle, waited for; its answer, or empty on failure.
std::vector<uint8_t> ask(HANDLE h, ULONG code, const void* in, DWORD in_size, DWORD out_size) {
    std::vector<uint8_t> out(out_size);
    OVERLAPPED ov{};
    ov.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    BOOL ok = DeviceIoControl(h, code, const_cast<void*>(in), in_size, out.data(), out_size,
                              nullptr, &ov);
    if (!ok && GetLastError() == ERROR_IO_PENDING) {
        require(WaitForSingleObject(ov.hEvent, kWaitMs) == WAIT_OBJECT_0,
                "a probe request did not end");
        ok = NT_SUCCESS(static_cast<NTSTATUS>(ov.Internal));
    }
    CloseHandle(ov.hEvent);
    if (!ok)
        out.clear();
    return out;
}

// The frame FIFOs of a channel keep the largest size they were given until the device goes, so
// they are not counted as left over.
size_t pool_without_fifos() {
    constexpr ULONG kFifoTag = 0x5161726E;
    return kernel::test::pool_bytes() - kernel::test::pool_bytes(kFifoTag);
}

std::string first_report() {
    auto reports = kernel::test::reports();
    return reports.empty() ? std::string() : reports.front().text;
}

} // namespace

DriverSession::DriverSession() {
    // The boards are stepped and need no settling time: the kernel's stalls become free.
    setenv("VELMORA_TIME_SCALE", "1000000", 0);
    enable_kernel_log();
    std::string error;
    machine_ = sim::machine_from_description(kMachine, error);
    require(machine_ != nullptr, "machine description: " + error);
    require(kernel::test::boot(machine_, VELM_DRIVER_PATH) == STATUS_SUCCESS,
            "the machine did not boot with the driver");
    main_paths_ = kernel::test::interface_paths(GUID_DEVINTERFACE_VELM);
    uart_paths_ = kernel::test::interface_paths(GUID_DEVINTERFACE_VELM_UART);
    require(main_paths_.size() == machine_->board_count(), "a board has no main interface");
    for (const auto& path : main_paths_) {
        probes_.push_back(open_overlapped(path));
        require(probes_.back() != INVALID_HANDLE_VALUE, "the probe handle did not open");
    }
    for (int i = 0; i < 2; ++i)
        events_.push_back(CreateEventW(nullptr, FALSE, FALSE, nullptr));
    for (size_t b = 0; b < boards(); ++b)
        kernel::test::wait_idle(b, kWaitMs);
    pool_bytes_ = pool_without_fifos();
}

DriverSession::~DriverSession() {
    for (HANDLE h : probes_)
        CloseHandle(h);
    for (HANDLE h : events_)
        CloseHandle(h);
    kernel::test::shutdown();
    machine_.reset();
}

void DriverSession::check_flags_free(size_t board) {
    VELMCTL_HEADER header{0, 0};
    std::vector<uint8_t> answer =
        ask(probes_[board], VELMCTL_GET_ACCESS_MASK, &header, sizeof(header), 8);
    require(answer.size() == 8, "VELMCTL_GET_ACCESS_MASK with key 0 failed");
    ULONG unowned = 0;
    std::memcpy(&unowned, answer.data() + 4, sizeof(unowned));
    require(unowned == kAllFlagsFree,
            "an access flag is still owned after every key released its flags");
}

void DriverSession::check_after_input() {
    require(kernel::test::reports().empty(), [] { return "request checker: " + first_report(); });
    require(kernel::test::dma_faults().empty(), "a DMA access outside locked memory");
    if (++inputs_ % kWholeMachineEvery == 0)
        check_whole_machine();
}

void DriverSession::check_whole_machine() {
    for (size_t b = 0; b < boards(); ++b)
        require(kernel::test::wait_idle(b, kWaitMs), "a device did not become idle");
    for (size_t b = 0; b < boards(); ++b)
        check_flags_free(b);
    const size_t pool = pool_without_fifos();
    require(pool == pool_bytes_, "pool allocations left after the input: " + std::to_string(pool) +
                                     " bytes instead of " + std::to_string(pool_bytes_));
}

} // namespace velm::fuzz
