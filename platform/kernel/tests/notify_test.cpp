// Device-interface notifications from the PnP manager: removal and arrival reach the windows
// registered for the interface class as WM_DEVICECHANGE, and a returning board keeps its path in
// the notification and in the SetupAPI list.
#include "kernel_fixture.h"

#include "dbt.h"
#include "setupapi.h"

#include <chrono>

namespace {

using namespace velm::kernel;

// Checks that a board's removal and return reach a window registered for its interface class, and
// that the SetupAPI list agrees. The fixture opens two windows, each carrying a pointer to its own
// Changes log, which the window procedure fills; the second is registered for kOtherClass and is
// expected to hear nothing. A test triggers a change, pumps messages until the log holds the
// expected total, and then compares the whole log with the paths listed beforehand.
DEFINE_GUID(kOtherClass, 0x0ddd98b7, 0x9217, 0x4324, 0xb7, 0x12, 0x34, 0x87, 0xcc, 0x96, 0x47,
            0xcf);

struct Change {
    WPARAM event;
    std::u16string path;
    bool operator==(const Change&) const = default;
};
using Changes = std::vector<Change>;

LRESULT CALLBACK record_changes(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    // The log pointer given to CreateWindowExW arrives here; it is stored first, and the message
    // still goes on to DefWindowProcW, whose result lets the creation continue.
    if (msg == WM_NCCREATE) {
        auto* cs = reinterpret_cast<CREATESTRUCTW*>(lparam);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
    }
    if (msg != WM_DEVICECHANGE)
        return DefWindowProcW(hwnd, msg, wparam, lparam);
    auto* record = reinterpret_cast<DEV_BROADCAST_DEVICEINTERFACE_W*>(lparam);
    auto* log = reinterpret_cast<Changes*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    // Both windows use this same filter, so a kOtherClass window that was sent a VTEST change
    // would log it and fail the test.
    if (record->dbcc_devicetype == DBT_DEVTYP_DEVICEINTERFACE &&
        record->dbcc_classguid == GUID_DEVINTERFACE_VTEST)
        log->push_back({wparam, record->dbcc_name});
    return TRUE;
}

// The present interfaces of the test driver's class, in SetupAPI order.
std::vector<std::u16string> present_paths() {
    std::vector<std::u16string> paths;
    HDEVINFO set = SetupDiGetClassDevsW(&GUID_DEVINTERFACE_VTEST, nullptr, nullptr,
                                        DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    EXPECT_NE(set, INVALID_HANDLE_VALUE);
    SP_DEVICE_INTERFACE_DATA data{};
    data.cbSize = sizeof(data);
    for (DWORD i = 0; SetupDiEnumDeviceInterfaces(set, nullptr, &GUID_DEVINTERFACE_VTEST, i, &data);
         i++) {
        DWORD size = 0;
        // The first call has no buffer and is expected to fail; it is made for the byte count it
        // leaves in size.
        SetupDiGetDeviceInterfaceDetailW(set, &data, nullptr, 0, &size, nullptr);
        // Whole 64-bit elements keep the structure aligned; the size is rounded up, so 90 bytes
        // take 12 elements, or 96 bytes.
        std::vector<uint64_t> storage((size + 7) / 8);
        auto* detail = reinterpret_cast<PSP_DEVICE_INTERFACE_DETAIL_DATA_W>(storage.data());
        // SetupAPI wants the size of the fixed structure here, not that of the buffer with the
        // path.
        detail->cbSize = sizeof(*detail);
        EXPECT_TRUE(SetupDiGetDeviceInterfaceDetailW(set, &data, detail, size, nullptr, nullptr));
        paths.push_back(detail->DevicePath);
    }
    SetupDiDestroyDeviceInfoList(set);
    return paths;
}

class Notifications : public testkit::KernelTest {
protected:
    void SetUp() override {
        KernelTest::SetUp();
        boot(2);
        // The static runs the registration once per process; a second RegisterClassExW under the
        // same name would fail.
        static ATOM atom = [] {
            WNDCLASSEXW wc{};
            wc.cbSize = sizeof(wc);
            wc.lpfnWndProc = record_changes;
            wc.lpszClassName = u"VelmKernelNotifyTest";
            return RegisterClassExW(&wc);
        }();
        ASSERT_NE(atom, 0);
        window_ = make_window(&changes_, GUID_DEVINTERFACE_VTEST, &registration_);
        other_window_ = make_window(&other_changes_, kOtherClass, &other_registration_);
    }
    void TearDown() override {
        // The registrations name the windows, so they go before the windows do.
        UnregisterDeviceNotification(registration_);
        UnregisterDeviceNotification(other_registration_);
        DestroyWindow(window_);
        DestroyWindow(other_window_);
        KernelTest::TearDown();
    }

    static HWND make_window(Changes* log, const GUID& interface_class, HDEVNOTIFY* registration) {
        // A message-only window receives no broadcasts, so the device changes it logs come through
        // its registration.
        HWND hwnd = CreateWindowExW(0, u"VelmKernelNotifyTest", nullptr, 0, 0, 0, 0, 0,
                                    HWND_MESSAGE, nullptr, nullptr, log);
        EXPECT_NE(hwnd, nullptr);
        DEV_BROADCAST_DEVICEINTERFACE_W filter{};
        filter.dbcc_size = sizeof(filter);
        filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
        filter.dbcc_classguid = interface_class;
        *registration = RegisterDeviceNotificationW(hwnd, &filter, DEVICE_NOTIFY_WINDOW_HANDLE);
        EXPECT_NE(*registration, nullptr);
        return hwnd;
    }

    // Pumps this thread's messages until `count` changes arrived (or a generous time-out).
    Changes pump_until(size_t count) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // The count is the total since SetUp, not the number of new changes: the test asks for 1
        // after the removal and 2 after the arrival.
        while (changes_.size() < count && std::chrono::steady_clock::now() < deadline) {
            MSG msg;
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageW(&msg);
            // The wait lasts at most 100 ms, so the deadline is checked again even when no message
            // comes.
            if (changes_.size() < count)
                MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
        }
        return changes_;
    }

    Changes changes_, other_changes_;
    HWND window_ = nullptr, other_window_ = nullptr;
    HDEVNOTIFY registration_ = nullptr, other_registration_ = nullptr;
};

TEST_F(Notifications, RemovalAndReArrivalWithTheSamePath) {
    auto before = present_paths();
    ASSERT_EQ(before.size(), 2u);

    test::surprise_remove(0);
    EXPECT_EQ(pump_until(1), (Changes{{DBT_DEVICEREMOVECOMPLETE, before[0]}}));
    EXPECT_EQ(present_paths(), std::vector<std::u16string>{before[1]});
    HANDLE gone =
        CreateFileW(before[0].c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(gone, INVALID_HANDLE_VALUE);

    test::arrive(0);
    EXPECT_EQ(pump_until(2),
              (Changes{{DBT_DEVICEREMOVECOMPLETE, before[0]}, {DBT_DEVICEARRIVAL, before[0]}}));
    EXPECT_EQ(present_paths(), before) << "boards keep their order across a re-arrival";
    HANDLE back = CreateFileW(before[0].c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(back, INVALID_HANDLE_VALUE);
    ULONG in = 1, out[2];
    EXPECT_TRUE(control(back, IOCTL_TEST_ECHO, &in, 4, out, 8));
    CloseHandle(back);
    EXPECT_TRUE(other_changes_.empty()) << "a window of another class heard nothing";
}

} // namespace
