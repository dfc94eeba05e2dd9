// A port's frame ring: one block of virtual memory cut into frames, registered with the driver in
// chunks through requests that stay pending while the ring is registered, and the array of
// per-frame descriptors that the driver fills. The memory and the requests live until every
// request has completed.
#pragma once

#include "pending_request.h"
#include "protocol.h"
#include "ring_plan.h"
#include "status.h"

#include <memory>

class ORVSDI_GIS;

namespace orvsdi {

class FrameRing {
public:
    // Allocates the ring of the plan and registers it on the port. `ring` receives the ring
    // whenever its memory was had, also when a registration failed, so that requests already
    // pending keep their memory; it is NULL after status 5.
    static StatusWord Build(ORVSDI_GIS& gis, BYTE port, const RingPlan& plan,
                            std::shared_ptr<FrameRing>& ring);
    ~FrameRing();
    FrameRing(const FrameRing&) = delete;
    FrameRing& operator=(const FrameRing&) = delete;

    DWORD frame_size() const { return frame_size_; }
    DWORD frame_count() const { return frame_count_; }
    // The frame of a descriptor index, or NULL for an index outside the ring.
    BYTE* frame(ULONG index) const;
    // The buffer-data request is pending: the driver holds the ring.
    bool registered() const { return buffer_data_.pending(); }
    // Waits until the driver completed every request of the ring.
    void AwaitRequests();

private:
    struct MemoryRelease {
        void operator()(BYTE* memory) const { VirtualFree(memory, 0, MEM_RELEASE); }
    };

    FrameRing(ORVSDI_GIS& gis, BYTE* memory, const RingPlan& plan);
    StatusWord Register(BYTE port, const RingPlan& plan);
    StatusWord Send(DWORD code, void* memory, DWORD bytes, PendingRequest& request);

    ORVSDI_GIS& gis_;
    // Released after the requests below, which await completion as they go.
    std::unique_ptr<BYTE, MemoryRelease> memory_;
    std::unique_ptr<DMA_BUFFER_DATA[]> descriptors_;
    DWORD frame_size_ = 0;
    DWORD frame_count_ = 0;
    std::unique_ptr<PendingRequest[]> chunks_;
    size_t chunk_count_ = 0;
    PendingRequest buffer_data_;
};

} // namespace orvsdi
