/*
 * Allocates one block of memory for a port's frames and hands it to the driver as overlapped
 * requests: first the image chunks, then the descriptor array. Those requests stay pending while
 * the driver uses the memory, so a ring is torn down by cancelling them, waiting for their
 * completion and then freeing. Build is the way in; a ring that failed halfway is still returned,
 * and its destructor undoes whatever was sent.
 */
#include "frame_ring.h"

#include "orvsdi_gis.h"

#include <limits>
#include <new>

namespace orvsdi {

namespace {

constexpr DWORD kImageBufferCode[2] = {VELMCTL_DMA_SET_IMAGE_BUFFER_0,
                                       VELMCTL_DMA_SET_IMAGE_BUFFER_1};
constexpr DWORD kBufferDataCode[2] = {VELMCTL_DMA_SET_BUFFER_DATA_0, VELMCTL_DMA_SET_BUFFER_DATA_1};
constexpr uint64_t kMaxDword = std::numeric_limits<DWORD>::max();

StatusWord no_memory(DWORD error = 0) {
    return make_status(ORVSDI_STATUS_NO_MEMORY, error);
}

} // namespace

FrameRing::FrameRing(ORVSDI_GIS& gis, BYTE* memory, const RingPlan& plan)
    : gis_(gis), memory_(memory), frame_size_(static_cast<DWORD>(plan.frame_size)),
      frame_count_(static_cast<DWORD>(plan.frames)) {}

// Cancelling merely asks for an end, so the wait must follow before the members free the memory
// the driver may still write to.
FrameRing::~FrameRing() {
    for (size_t i = 0; i < chunk_count_; ++i)
        if (chunks_[i].pending())
            gis_.CancelRequest(chunks_[i].overlapped());
    if (buffer_data_.pending())
        gis_.CancelRequest(buffer_data_.overlapped());
    AwaitRequests();
}

StatusWord FrameRing::Build(ORVSDI_GIS& gis, BYTE port, const RingPlan& plan,
                            std::shared_ptr<FrameRing>& ring) {
    ring.reset();
    // The descriptor array travels as one request, whose size is 32 bits.
    if (plan.frames * sizeof(DMA_BUFFER_DATA) > kMaxDword || plan.frame_size > kMaxDword ||
        plan.bytes() / plan.frame_size != plan.frames)
        return no_memory();
    auto* memory = static_cast<BYTE*>(
        VirtualAlloc(nullptr, plan.bytes(), MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    if (!memory)
        return no_memory(GetLastError());
    ring.reset(new (std::nothrow) FrameRing(gis, memory, plan));
    if (!ring) {
        // No ring took ownership of the block, so it is freed by hand; after a successful
        // construction the ring frees it.
        VirtualFree(memory, 0, MEM_RELEASE);
        return no_memory();
    }
    // The mask keeps the index inside the two-entry code tables.
    return ring->Register(port & 1, plan);
}

StatusWord FrameRing::Register(BYTE port, const RingPlan& plan) {
    descriptors_.reset(new (std::nothrow) DMA_BUFFER_DATA[frame_count_]{});
    chunks_.reset(new (std::nothrow) PendingRequest[plan.chunks]);
    if (!descriptors_ || !chunks_)
        return no_memory();
    for (DWORD i = 0; i < frame_count_; ++i)
        descriptors_[i].user_addr = reinterpret_cast<ULONG_PTR>(frame(i));
    for (uint64_t i = 0; i < plan.chunks; ++i) {
        if (!chunks_[i].Create(false, false))
            return make_status(ORVSDI_STATUS_FAILED, GetLastError());
        // Counted one by one after each successful Create, so that the destructor and
        // AwaitRequests touch no request whose creation failed or was never tried.
        chunk_count_ = i + 1;
    }
    if (!buffer_data_.Create(false, false))
        return make_status(ORVSDI_STATUS_FAILED, GetLastError());
    // The descriptor request goes last, and registered() looks at that one alone, so a ring with
    // just some chunks sent does not count as registered.
    for (uint64_t i = 0; i < plan.chunks; ++i) {
        const StatusWord status = Send(kImageBufferCode[port], memory_.get() + plan.chunk_offset(i),
                                       static_cast<DWORD>(plan.chunk_bytes(i)), chunks_[i]);
        if (status != 0)
            return status;
    }
    return Send(kBufferDataCode[port], descriptors_.get(),
                static_cast<DWORD>(frame_count_ * sizeof(DMA_BUFFER_DATA)), buffer_data_);
}

StatusWord FrameRing::Send(DWORD code, void* memory, DWORD bytes, PendingRequest& request) {
    const DWORD error =
        gis_.RawRequest(code, nullptr, 0, memory, bytes, request.overlapped(), true);
    return error ? make_status(status_of_win32_error(error), error) : 0;
}

BYTE* FrameRing::frame(ULONG index) const {
    if (index >= frame_count_)
        return nullptr;
    // Widened before multiplying: index 3 with frames of 0x80000000 bytes gives offset
    // 0x180000000, which 32 bits would cut to 0x80000000.
    return memory_.get() + static_cast<uint64_t>(index) * frame_size_;
}

void FrameRing::AwaitRequests() {
    for (size_t i = 0; i < chunk_count_; ++i)
        chunks_[i].Await();
    buffer_data_.Await();
}

} // namespace orvsdi
