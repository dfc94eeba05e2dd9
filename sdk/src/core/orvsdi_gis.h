// The grabber instance behind a grabber handle: one opened board, its device handle and
// instance key, the pending open-card request that keeps the board open, the access flags it
// holds, its two ports, and the request wrapper through which every driver request goes.
#pragma once

#include "device_notifier.h"
#include "grab_threads.h"
#include "port_record.h"
#include "protocol.h"
#include "request_gate.h"
#include "status.h"
#include "velm/win32/unique_handle.h"

#include <array>
#include <atomic>

class ORVSDI_GIS final : public IDeviceAddRemove {
public:
    static constexpr DWORD kNoKey = 0xFFFFFFFF;
    static constexpr size_t kPathChars = 260;
    static constexpr DWORD kCloseWaitMs = 1000;

    // Opens the board of the device path; status() tells how that went.
    explicit ORVSDI_GIS(const WCHAR* device_path);
    ~ORVSDI_GIS();

    // The handle's reference and one per running grab thread: an instance released inside a
    // grab callback goes when that thread ends.
    void AddRef() { ++refs_; }
    void Release() {
        if (--refs_ == 0)
            delete this;
    }
    // Stops the driver calls, the grabs and the notifier, closes the device and waits for the
    // grab threads other than the caller. Idempotent.
    void Close();
    ORVSDI_GIS(const ORVSDI_GIS&) = delete;
    ORVSDI_GIS& operator=(const ORVSDI_GIS&) = delete;

    void DeviceArrived(const DEV_BROADCAST_DEVICEINTERFACE_W* broadcast) override;
    void DeviceRemoved(const DEV_BROADCAST_DEVICEINTERFACE_W* broadcast) override;

    // A driver request with the 5-byte header (written here from port and key) at the start of
    // `in` and the driver's Result at the start of `out` (cleared here). Without an OVERLAPPED
    // the request is synchronous; with leave_pending a pending request counts as success and its
    // Result is not read here (the completion writes it; its owner reads it after the event).
    orvsdi::StatusWord IOCtl(DWORD code, BYTE port, void* in, DWORD in_size, void* out,
                             DWORD out_size, OVERLAPPED* overlapped = nullptr,
                             bool leave_pending = false);
    // The same request as it is, counted and refused while the instance closes; returns the
    // Win32 error (0 on success) and, when asked, the bytes the driver returned and whether the
    // request was left pending (its output is then the driver's until it completes).
    DWORD RawRequest(DWORD code, void* in, DWORD in_size, void* out, DWORD out_size,
                     OVERLAPPED* overlapped, bool leave_pending, DWORD* returned = nullptr,
                     bool* left_pending = nullptr);

    // Cancels one pending request of the device, when the device is open.
    void CancelRequest(OVERLAPPED* overlapped);
    HANDLE device() const { return device_.load(); }

    orvsdi::StatusWord status() const { return status_; }
    bool is_open() const { return velm::win32::UniqueHandle::valid(device_.load()); }
    DWORD key() const { return key_; }
    const WCHAR* device_path() const { return path_.data(); }

    DWORD access_mask() const { return access_mask_.load(); }
    void set_access_mask(DWORD mask) { access_mask_.store(mask); }
    // Sends the whole access mask to the driver.
    orvsdi::StatusWord SendAccessMask(BYTE port);

    HANDLE mutex_access() const { return mutex_access_.get(); }
    LONG& tester_count() { return tester_count_; }
    LONG& dma_count(BYTE port) { return dma_counts_[port & 1]; }
    orvsdi::PortRecord& port(BYTE number) { return ports_[number & 1]; }
    orvsdi::GrabThreads& grab_threads() { return grab_threads_; }

private:
    struct OpenRequest {
        VELMCTL_HEADER header{};
        ULONG answer = 0;
        OVERLAPPED overlapped{};
        velm::win32::UniqueHandle event;
        HANDLE device = INVALID_HANDLE_VALUE;
    };

    orvsdi::StatusWord Construct(const WCHAR* device_path);
    orvsdi::StatusWord OpenCard();
    void RegisterCameraEvents();
    // Cancels the device's requests, waits until they completed (the open-card request and the
    // ports' rings; a grab thread awaits its own lock request), closes it.
    void CloseDevice();
    // Stops the ports' grab threads and marks them: 0 stopped, INVALID_HANDLE_VALUE restart.
    void StopGrabs(HANDLE mark);
    void RestartMarkedPorts();
    bool SamePath(const DEV_BROADCAST_DEVICEINTERFACE_W* broadcast) const;

    orvsdi::RequestGate gate_; // in-flight count, StopCard, IOCTLEmpty
    OpenRequest open_;
    std::atomic<HANDLE> device_{INVALID_HANDLE_VALUE};
    std::atomic<DWORD> key_{kNoKey};
    std::array<WCHAR, kPathChars> path_{};
    std::atomic<DWORD> access_mask_{0};
    LONG tester_count_ = 0;
    LONG dma_counts_[2] = {0, 0};
    velm::win32::UniqueHandle mutex_access_;
    std::array<orvsdi::PortRecord, 2> ports_;
    orvsdi::GrabThreads grab_threads_;
    orvsdi::CDeviceNotifier notifier_;
    orvsdi::StatusWord status_ = 0;
    std::atomic<LONG> refs_{1};
    std::atomic<bool> closed_{false};
};
