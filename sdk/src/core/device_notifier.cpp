/*
 * Tells registered listeners when devices of an interface class arrive or are removed. A thread of
 * its own owns a message-only window; Windows sends the device events there, and WindowProc passes
 * them to Dispatch, which calls the listeners on that thread. The constructor returns once the
 * window exists or the thread has ended, and Register fails when there is no window. lock_ guards
 * the listener and registration maps, and ShutDown ends the thread before clearing them.
 */
#include "device_notifier.h"

#include <cstring>
#include <vector>

namespace orvsdi {
namespace {

constexpr WCHAR kWindowClass[] = u"Qarn_DeviceNotification";

HINSTANCE module_of_window_proc(const void* address) {
    HMODULE module = nullptr;
    // Finds the module that contains the window procedure, be it a DLL or the program. The
    // reference count is left unchanged, so nothing has to be released.
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                           GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       static_cast<LPCWSTR>(address), &module);
    return module;
}

void ensure_window_class(HINSTANCE module, WNDPROC proc) {
    WNDCLASSEXW existing{};
    existing.cbSize = sizeof(existing);
    if (GetClassInfoExW(module, kWindowClass, &existing))
        return;
    WNDCLASSEXW cls{};
    cls.cbSize = sizeof(cls);
    cls.lpfnWndProc = proc;
    cls.hInstance = module;
    cls.lpszClassName = kWindowClass;
    RegisterClassExW(&cls); // a class registered meanwhile by another notifier serves as well
}

} // namespace

bool GuidLess::operator()(const GUID& a, const GUID& b) const {
    // The byte order has no meaning beyond being consistent, which is all the maps need. GUID has
    // no padding that could disturb the comparison.
    return std::memcmp(&a, &b, sizeof(GUID)) < 0;
}

CDeviceNotifier::CDeviceNotifier() : ready_(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {
    if (!ready_)
        return;
    thread_.reset(CreateThread(nullptr, 0, &CDeviceNotifier::ThreadMain, this, 0, &thread_id_));
    if (!thread_)
        return;
    // Waiting for the thread as well avoids a hang: when no window can be created, Run returns
    // without setting the event and the ended thread releases the wait.
    const HANDLE waits[] = {ready_.get(), thread_.get()};
    WaitForMultipleObjects(2, waits, FALSE, INFINITE);
}

CDeviceNotifier::~CDeviceNotifier() {
    ShutDown();
}

DWORD WINAPI CDeviceNotifier::ThreadMain(LPVOID param) {
    static_cast<CDeviceNotifier*>(param)->Run();
    return 0;
}

void CDeviceNotifier::Run() {
    const HINSTANCE module =
        module_of_window_proc(reinterpret_cast<const void*>(&CDeviceNotifier::WindowProc));
    ensure_window_class(module, &CDeviceNotifier::WindowProc);
    HWND window = CreateWindowExW(0, kWindowClass, nullptr, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  module, nullptr);
    if (!window)
        return;
    // Messages sent during creation arrive before this pointer is set; WindowProc gives them to
    // the default handler.
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    window_ = window;
    SetEvent(ready_.get());
    MSG msg;
    // GetMessageW returns 0 for WM_QUIT and -1 on failure, so both end the loop.
    while (GetMessageW(&msg, nullptr, 0, 0) > 0)
        DispatchMessageW(&msg);
    // A failed wait for a message leaves the window behind: destroy it here.
    if (IsWindow(window))
        DestroyWindow(window);
}

LRESULT CALLBACK CDeviceNotifier::WindowProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    auto* self = reinterpret_cast<CDeviceNotifier*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (!self)
        return DefWindowProcW(hwnd, msg, wparam, lparam);
    switch (msg) {
    case WM_DEVICECHANGE:
        if (lparam && (wparam == DBT_DEVICEARRIVAL || wparam == DBT_DEVICEREMOVECOMPLETE)) {
            self->Dispatch(wparam, reinterpret_cast<const DEV_BROADCAST_HDR*>(lparam));
            return TRUE;
        }
        break;
    case WM_USER:
        // A window can be destroyed only by the thread that created it, which is why ShutDown
        // posts WM_USER instead of destroying it directly.
        DestroyWindow(hwnd);
        return 0;
    case WM_DESTROY:
        // Notifications are ended while the window still exists. Clearing the pointer then keeps
        // the window's last messages away from this object, and the quit message ends the loop in
        // Run.
        self->UnregisterAll();
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        PostQuitMessage(0);
        return 0;
    default:
        break;
    }
    return DefWindowProcW(hwnd, msg, wparam, lparam);
}

void CDeviceNotifier::Dispatch(WPARAM event, const DEV_BROADCAST_HDR* header) {
    if (header->dbch_devicetype != DBT_DEVTYP_DEVICEINTERFACE)
        return;
    const auto* broadcast = reinterpret_cast<const DEV_BROADCAST_DEVICEINTERFACE_W*>(header);
    std::vector<IDeviceAddRemove*> targets;
    {
        // Only the copying is done under the lock; the listeners are called after it is released,
        // so a callback may call Register.
        std::lock_guard guard(lock_);
        auto [first, last] = listeners_.equal_range(broadcast->dbcc_classguid);
        for (auto it = first; it != last; ++it)
            targets.push_back(it->second);
    }
    for (IDeviceAddRemove* listener : targets) {
        if (event == DBT_DEVICEARRIVAL)
            listener->DeviceArrived(broadcast);
        else
            listener->DeviceRemoved(broadcast);
    }
}

bool CDeviceNotifier::Register(const GUID& interface_class, IDeviceAddRemove* listener) {
    std::lock_guard guard(lock_);
    if (!window_)
        return false;
    // One system registration per class serves all its listeners.
    if (!registrations_.contains(interface_class)) {
        DEV_BROADCAST_DEVICEINTERFACE_W filter{};
        // The size of the structure: 12 bytes of DWORDs, 16 of GUID and 2 of name make 30, padded
        // to 32.
        filter.dbcc_size = 32;
        filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
        filter.dbcc_classguid = interface_class;
        HDEVNOTIFY handle =
            RegisterDeviceNotificationW(window_, &filter, DEVICE_NOTIFY_WINDOW_HANDLE);
        if (!handle)
            return false;
        registrations_.emplace(interface_class, handle);
    }
    auto [first, last] = listeners_.equal_range(interface_class);
    for (auto it = first; it != last; ++it)
        if (it->second == listener)
            return true;
    listeners_.emplace(interface_class, listener);
    return true;
}

void CDeviceNotifier::UnregisterAll() {
    std::lock_guard guard(lock_);
    for (auto& [guid, handle] : registrations_)
        UnregisterDeviceNotification(handle);
    registrations_.clear();
}

void CDeviceNotifier::ShutDown() {
    if (thread_) {
        if (window_)
            PostMessageW(window_, WM_USER, 0, 0);
        // Wait without holding lock_: the thread takes it in UnregisterAll and could not finish
        // otherwise. For the same reason a listener must not call this from its callback, which
        // runs on the awaited thread.
        WaitForSingleObject(thread_.get(), INFINITE);
        // An empty thread_ lets a repeated call, such as the destructor's, skip the wait.
        thread_.reset();
    }
    std::lock_guard guard(lock_);
    window_ = nullptr;
    listeners_.clear();
    registrations_.clear();
}

} // namespace orvsdi
