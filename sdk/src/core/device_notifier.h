// Watches device-interface arrivals and removals on a thread of its own with a message-only
// window, and passes them to the listeners registered for the interface class. Listeners run
// on the notifier's thread.
#pragma once

#include <windows.h>

#include <dbt.h>

#include "velm/win32/unique_handle.h"

#include <map>
#include <mutex>

class IDeviceAddRemove {
public:
    virtual void DeviceArrived(const DEV_BROADCAST_DEVICEINTERFACE_W* broadcast) = 0;
    virtual void DeviceRemoved(const DEV_BROADCAST_DEVICEINTERFACE_W* broadcast) = 0;

protected:
    ~IDeviceAddRemove() = default;
};

namespace orvsdi {

struct GuidLess {
    bool operator()(const GUID& a, const GUID& b) const;
};

class CDeviceNotifier {
public:
    // Starts the thread and waits until its window exists (or the thread ended).
    CDeviceNotifier();
    ~CDeviceNotifier();
    CDeviceNotifier(const CDeviceNotifier&) = delete;
    CDeviceNotifier& operator=(const CDeviceNotifier&) = delete;

    // Registers the window for the class (once) and adds the listener (once per class).
    bool Register(const GUID& interface_class, IDeviceAddRemove* listener);
    // Destroys the window, ends the thread and forgets every listener. No listener runs after
    // it returns. Idempotent.
    void ShutDown();

private:
    static DWORD WINAPI ThreadMain(LPVOID param);
    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);
    void Run();
    void Dispatch(WPARAM event, const DEV_BROADCAST_HDR* header);
    void UnregisterAll();

    std::mutex lock_; // guards both maps: Register runs on the caller's thread
    std::multimap<GUID, IDeviceAddRemove*, GuidLess> listeners_;
    std::map<GUID, HDEVNOTIFY, GuidLess> registrations_;
    velm::win32::UniqueHandle thread_;
    DWORD thread_id_ = 0;
    HWND window_ = nullptr;
    velm::win32::UniqueHandle ready_;
};

} // namespace orvsdi
