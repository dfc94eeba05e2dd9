// Device-interface notifications: registration, and delivery to the matching windows only.
#include <windows.h>
#include <dbt.h>

#include "velm/win32/device_notify.h"

#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace {

// The two GUIDs differ only in their last byte, so a match on part of the GUID would deliver to
// the wrong window.
DEFINE_GUID(kClassX, 0x6a1b2c3d, 0x1111, 0x4222, 0x83, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99);
DEFINE_GUID(kClassY, 0x6a1b2c3d, 0x1111, 0x4222, 0x83, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x9a);

// One received notification, copied out of the message so that it can be compared after the
// sender's record is gone.
struct Delivery {
    HWND hwnd;
    WPARAM event;
    GUID interface_class;
    std::u16string path;
    DWORD size;
    // Thread that ran the window procedure, which shows that delivery happens on the window's own
    // thread and not on the raising one.
    DWORD thread_id;

    bool operator==(const Delivery&) const = default;
};
using Deliveries = std::vector<Delivery>;

// Appends each device-interface message to the log tied to its window and leaves everything else
// to the default procedure. It takes no lock: it runs on the window's thread, so another thread
// may read the log only after drain() or stop().
LRESULT CALLBACK recording_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    // The log pointer arrives as the creation parameter and is stored before any later message
    // needs it. The message still goes on to DefWindowProcW, whose result lets creation continue.
    if (msg == WM_NCCREATE) {
        auto* cs = reinterpret_cast<CREATESTRUCTW*>(lparam);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
    }
    auto* header = reinterpret_cast<DEV_BROADCAST_HDR*>(lparam);
    // The message test has to come first, because for other messages lparam need not point to a
    // broadcast header.
    if (msg != WM_DEVICECHANGE || header->dbch_devicetype != DBT_DEVTYP_DEVICEINTERFACE)
        return DefWindowProcW(hwnd, msg, wparam, lparam);
    auto* record = reinterpret_cast<DEV_BROADCAST_DEVICEINTERFACE_W*>(lparam);
    auto* log = reinterpret_cast<Deliveries*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    log->push_back({hwnd, wparam, record->dbcc_classguid, record->dbcc_name, record->dbcc_size,
                    GetCurrentThreadId()});
    return TRUE;
}

// The log is kept as a raw pointer in the window, so it has to outlive the window.
HWND make_window(Deliveries* log) {
    // The static initialiser registers the class once per process; a second registration of the
    // same name would fail.
    static ATOM atom = [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = recording_proc;
        wc.lpszClassName = u"Qarn_DeviceNotificationTest";
        return RegisterClassExW(&wc);
    }();
    EXPECT_NE(atom, 0);
    // A message-only window receives sent messages without ever being shown.
    return CreateWindowExW(0, u"Qarn_DeviceNotificationTest", nullptr, 0, 0, 0, 0, 0, HWND_MESSAGE,
                           nullptr, nullptr, log);
}

HDEVNOTIFY register_for(HWND hwnd, const GUID& interface_class, DWORD flags = 0) {
    DEV_BROADCAST_DEVICEINTERFACE_W filter{};
    filter.dbcc_size = sizeof(filter);
    filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    filter.dbcc_classguid = interface_class;
    return RegisterDeviceNotificationW(hwnd, &filter, DEVICE_NOTIFY_WINDOW_HANDLE | flags);
}

// The record is as long as its path: the offset of the name plus two bytes for each character and
// for the terminator. The five characters of \\?\y give offset + 12. sizeof would not do, as it
// counts a fixed one-element name and padding.
DWORD record_size(std::u16string_view path) {
    return DWORD(offsetof(DEV_BROADCAST_DEVICEINTERFACE_W, dbcc_name) + (path.size() + 1) * 2);
}

// A thread with `count` windows that share one delivery log, pumping until WM_QUIT.
class NotifierThread {
public:
    // Returns only once the windows exist and thread_id is set, so a test can use both right away.
    // The promise can be a local captured by reference because the constructor waits on it.
    explicit NotifierThread(int count) {
        std::promise<void> ready;
        thread_ = std::thread([&ready, count, this] {
            for (int i = 0; i < count; ++i)
                windows.push_back(make_window(&log));
            thread_id = GetCurrentThreadId();
            ready.set_value();
            MSG msg;
            // GetMessageW gives 0 for WM_QUIT and -1 for an error, and the comparison ends the
            // loop on both.
            while (GetMessageW(&msg, nullptr, 0, 0) > 0)
                DispatchMessageW(&msg);
        });
        ready.get_future().get();
    }
    ~NotifierThread() { stop(); }

    // Sent messages run in order, so this returns after every earlier notification has run.
    void drain() { SendMessageW(windows[0], WM_NULL, 0, 0); }
    // Can be called more than once: the join leaves the thread unjoinable, so the later call from
    // the destructor returns at once. When it returns, the thread has ended and its windows are
    // gone with it.
    void stop() {
        if (!thread_.joinable())
            return;
        PostThreadMessageW(thread_id, WM_QUIT, 0, 0);
        thread_.join();
    }

    std::vector<HWND> windows;
    Deliveries log;
    DWORD thread_id = 0;

private:
    std::thread thread_;
};

TEST(DeviceNotify, ReachesOnlyMatchingRegistrationsWithTheDevicePath) {
    NotifierThread worker(3);
    HWND a = worker.windows[0], b = worker.windows[1], c = worker.windows[2];
    HDEVNOTIFY ra = register_for(a, kClassX);
    HDEVNOTIFY rb = register_for(b, kClassY);
    // The flag overrides the filter's class, so this window hears about kClassX although it names
    // kClassY.
    HDEVNOTIFY rc = register_for(c, kClassY, DEVICE_NOTIFY_ALL_INTERFACE_CLASSES);
    ASSERT_TRUE(ra && rb && rc);

    const std::u16string x_path = u"\\\\?\\pci#ven_1a2b&dev_0012#4&1&0#{6a1b2c3d}";
    const std::u16string y_path = u"\\\\?\\y";
    // The result counts the windows reached: a and c for kClassX, then b and c for kClassY. The
    // last argument chooses arrival or removal.
    EXPECT_EQ(velm::win32::raise_device_interface_change(kClassX, x_path, true), 2u);
    EXPECT_EQ(velm::win32::raise_device_interface_change(kClassY, y_path, false), 2u);
    worker.drain();
    DWORD t = worker.thread_id;
    // Within one raise, delivery follows the order of registration, so the comparison also checks
    // the sequence.
    Deliveries expected{
        {a, DBT_DEVICEARRIVAL, kClassX, x_path, record_size(x_path), t},
        {c, DBT_DEVICEARRIVAL, kClassX, x_path, record_size(x_path), t},
        {b, DBT_DEVICEREMOVECOMPLETE, kClassY, y_path, record_size(y_path), t},
        {c, DBT_DEVICEREMOVECOMPLETE, kClassY, y_path, record_size(y_path), t},
    };
    EXPECT_EQ(worker.log, expected);

    // A window of the raising thread runs before the raise returns.
    Deliveries own_log;
    HWND own = make_window(&own_log);
    HDEVNOTIFY rown = register_for(own, kClassX);
    EXPECT_TRUE(UnregisterDeviceNotification(ra));
    // With the first registration withdrawn, the two receivers are c on the worker thread and the
    // window of this thread.
    EXPECT_EQ(velm::win32::raise_device_interface_change(kClassX, x_path, false), 2u);
    ASSERT_EQ(own_log.size(), 1u);
    EXPECT_EQ(own_log[0].path, x_path);
    worker.drain();
    // Four deliveries came before, and only c adds one here, which makes five.
    EXPECT_EQ(worker.log.size(), 5u);
    EXPECT_EQ(worker.log.back().hwnd, c);

    // Registrations of windows that are gone deliver nothing and harm nothing.
    worker.stop();
    DestroyWindow(own);
    EXPECT_EQ(velm::win32::raise_device_interface_change(kClassX, x_path, true), 0u);
    // A registration handle outlives its window and still has to be released by the caller.
    for (HDEVNOTIFY r : {rb, rc, rown})
        EXPECT_TRUE(UnregisterDeviceNotification(r));
    SetLastError(0);
    // The handle was released earlier, so a second release fails and has no other effect.
    EXPECT_FALSE(UnregisterDeviceNotification(ra));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
}

TEST(DeviceNotify, BadRegistrationsFailWithTheWindowsError) {
    Deliveries log;
    HWND hwnd = make_window(&log);
    DEV_BROADCAST_DEVICEINTERFACE_W good{};
    good.dbcc_size = sizeof(good);
    good.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    auto short_filter = good;
    // Covers only the common header, so the filter would end before its class GUID.
    short_filter.dbcc_size = sizeof(DEV_BROADCAST_HDR);
    auto port_filter = good;
    port_filter.dbcc_devicetype = 3;
    // Well formed for its own type, so it is turned down as unsupported and not as bad data.
    DEV_BROADCAST_HANDLE handle_filter{};
    handle_filter.dbch_size = sizeof(handle_filter);
    handle_filter.dbch_devicetype = DBT_DEVTYP_HANDLE;
    struct Case {
        const char* what;
        HANDLE recipient;
        void* filter;
        DWORD flags;
        DWORD error;
    } cases[] = {
        {"no filter", hwnd, nullptr, 0, ERROR_INVALID_DATA},
        {"short filter", hwnd, &short_filter, 0, ERROR_INVALID_DATA},
        {"other device type", hwnd, &port_filter, 0, ERROR_INVALID_DATA},
        {"handle notifications", hwnd, &handle_filter, 0, ERROR_NOT_SUPPORTED},
        {"service recipient", hwnd, &good, DEVICE_NOTIFY_SERVICE_HANDLE, ERROR_NOT_SUPPORTED},
        {"unknown flag", hwnd, &good, 0x100, ERROR_INVALID_PARAMETER},
        {"no window", nullptr, &good, 0, ERROR_INVALID_WINDOW_HANDLE},
        {"bad window", HANDLE(uintptr_t(0x7ff0)), &good, 0, ERROR_INVALID_WINDOW_HANDLE},
    };
    for (const auto& c : cases) {
        // Cleared for each case so that a code left by the case before cannot pass for this one.
        SetLastError(0);
        EXPECT_EQ(RegisterDeviceNotificationW(c.recipient, c.filter, c.flags), nullptr) << c.what;
        EXPECT_EQ(GetLastError(), c.error) << c.what;
    }
    SetLastError(0);
    EXPECT_FALSE(UnregisterDeviceNotification(nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    DestroyWindow(hwnd);
}

} // namespace
