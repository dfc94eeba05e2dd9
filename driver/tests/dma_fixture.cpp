/*
 * Sends the DMA requests of a test client and keeps the memory behind them alive until they end. A
 * grab has a fixed order: open the client, prepare a channel to learn its frame size, register
 * image buffers, register the record array that points into them, start, then step the card and
 * lock or free frames. The frame size and frame addresses found on the way are kept per channel
 * for the later calls. Requests that may wait are held as Pending objects, whose event and
 * OVERLAPPED tell when and how they ended. Teardown closes the client first, then checks that the
 * image buffers were released and that no DMA fault or pool memory remains.
 */
#include "dma_fixture.h"

#include <cstdlib>

namespace velm::driver_test {
namespace {

constexpr size_t kPage = 4096;
constexpr DWORD kGenerous = 10000;

// Rounds up to whole pages: 1 gives 4096, 4096 stays 4096 and 4097 gives 8192.
size_t pages_of(size_t bytes) {
    return (bytes + kPage - 1) / kPage * kPage;
}

} // namespace

// An empty range counts as matching.
bool all_bytes(const uint8_t* memory, size_t bytes, uint8_t value) {
    for (size_t i = 0; i < bytes; ++i)
        if (memory[i] != value)
            return false;
    return true;
}

// The allocation is rounded up because aligned_alloc expects a multiple of the alignment, while
// size_ keeps the size asked for.
PageMemory::PageMemory(size_t bytes)
    : data_(static_cast<uint8_t*>(std::aligned_alloc(kPage, pages_of(bytes)))), size_(bytes) {
    std::memset(data_, 0, pages_of(bytes));
}

PageMemory::~PageMemory() {
    std::free(data_);
}

Pending::Pending(HANDLE h, ULONG code, const Request& in, void* out, DWORD out_size)
    : handle_(h), in_(in) {
    // Manual reset, because pending(), status(), reply() and the destructor may each wait on the
    // same completion.
    ov_.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!out) {
        // Sized once and not resized later, since the request holds a pointer into it.
        answer_.assign(out_size, 0);
        out = answer_.data();
    }
    // The input comes from the member copy, so the caller's Request may be a temporary. The
    // outcome is read later from ov_, not from this call's result.
    DeviceIoControl(h, code, in_.size() ? const_cast<uint8_t*>(in_.data()) : nullptr, in_.size(),
                    out, out_size, nullptr, &ov_);
}

// Cancelling does not end the request at once, and until it ends ov_ and the buffers may still be
// written. The wait therefore comes before the members are destroyed.
Pending::~Pending() {
    if (pending())
        CancelIoEx(handle_, &ov_);
    WaitForSingleObject(ov_.hEvent, INFINITE);
    CloseHandle(ov_.hEvent);
}

bool Pending::pending(DWORD ms) const {
    // Anything but a signalled event, a failed wait included, counts as still pending.
    return WaitForSingleObject(ov_.hEvent, ms) != WAIT_OBJECT_0;
}

NTSTATUS Pending::status() const {
    EXPECT_FALSE(pending(kGenerous)) << "request still pending";
    // Internal holds the final status only once the request has ended, hence the wait above.
    return (NTSTATUS)ov_.Internal;
}

ULONG_PTR Pending::bytes() const {
    // Called for its wait; the byte count is not final before the end.
    status();
    return ov_.InternalHigh;
}

Reply Pending::reply() const {
    Reply r;
    status();
    r.ok = GetOverlappedResult(handle_, const_cast<OVERLAPPED*>(&ov_), &r.bytes, TRUE);
    r.error = r.ok ? 0 : GetLastError();
    // The whole answer buffer is copied, not just r.bytes of it. It is empty if the caller
    // supplied its own output memory.
    r.out = answer_;
    return r;
}

void Pending::cancel() {
    CancelIoEx(handle_, &ov_);
}

void DmaTest::TearDown() {
    // Closing the handle cancels what is still pending: the client goes away mid-grab.
    if (h_ != INVALID_HANDLE_VALUE)
        close(h_);
    for (auto& list : buffers_)
        for (auto& r : list)
            EXPECT_FALSE(r.request->pending(kGenerous));
    EXPECT_TRUE(kernel::test::dma_faults().empty());
    DriverTest::TearDown();
    // Checked after the base teardown, whereas the DMA faults are read before it.
    EXPECT_EQ(kernel::test::pool_bytes(0x5161726E), 0u);
}

void DmaTest::start_machine(const std::string& description) {
    boot(description);
    open_client();
}

void DmaTest::open_client() {
    h_ = open_board(0, FILE_FLAG_OVERLAPPED);
    key_ = new_key(h_);
    ASSERT_TRUE(set_mask(h_, key_, VELM_ACCESS_DMA0 | VELM_ACCESS_DMA1).ok);
}

Reply DmaTest::prepare(UCHAR chnl, UCHAR format, UCHAR dma_format) {
    Request in(chnl, key_);
    in.add(format).add(UCHAR(0)).add(dma_format);
    for (int i = 0; i < 6; ++i)
        in.add(UCHAR(0));
    Reply r = control(h_, VELMCTL_DMA_PREPARE_GRABBING, in, 8);
    // Cleared even if the prepare failed. The memory itself stays in buffers_, so only the lookup
    // by frame number is lost.
    frames_[chnl].clear(); // the prepare ended the registrations
    if (r.ok)
        frame_size_[chnl] = r.word(4);
    return r;
}

Pending& DmaTest::add_image_buffer(UCHAR chnl, size_t bytes) {
    Registration reg;
    reg.memory = std::make_unique<PageMemory>(bytes);
    ULONG code = chnl ? VELMCTL_DMA_SET_IMAGE_BUFFER_1 : VELMCTL_DMA_SET_IMAGE_BUFFER_0;
    reg.request = std::make_unique<Pending>(h_, code, Request(), reg.memory->data(), (DWORD)bytes);
    // Cuts the buffer into whole frames and ignores a remainder: with a frame size of 100, 250
    // bytes give frames at 0 and 100. Before a prepare the size is zero and no frame is listed.
    for (size_t at = 0; frame_size_[chnl] && at + frame_size_[chnl] <= bytes;
         at += frame_size_[chnl])
        frames_[chnl].push_back(reg.memory->data() + at);
    // Moving the registration moves only its pointers, so the addresses given to the driver and
    // the returned reference stay valid when the vector grows.
    buffers_[chnl].push_back(std::move(reg));
    return *buffers_[chnl].back().request;
}

Pending& DmaTest::add_buffer_data(UCHAR chnl, size_t records) {
    Registration reg;
    size_t bytes = records * sizeof(DMA_BUFFER_DATA);
    reg.memory = std::make_unique<PageMemory>(bytes);
    auto* data = reinterpret_cast<DMA_BUFFER_DATA*>(reg.memory->data());
    // Image buffers must be registered first, since their frames supply the addresses. Records
    // beyond the known frames keep a zero address.
    for (size_t i = 0; i < records && i < frames_[chnl].size(); ++i)
        data[i].user_addr = (ULONG64)(uintptr_t)frames_[chnl][i];
    ULONG code = chnl ? VELMCTL_DMA_SET_BUFFER_DATA_1 : VELMCTL_DMA_SET_BUFFER_DATA_0;
    reg.request = std::make_unique<Pending>(h_, code, Request(), reg.memory->data(), (DWORD)bytes);
    data_[chnl].push_back(std::move(reg));
    return *data_[chnl].back().request;
}

void DmaTest::register_ring(UCHAR chnl, unsigned frames, unsigned per_buffer) {
    ASSERT_NE(frame_size_[chnl], 0u) << "prepare first";
    // Rounds up to whole buffers: 5 frames at 2 per buffer register three buffers, or 6 frames, of
    // which the sixth gets no record.
    for (unsigned n = 0; n < frames; n += per_buffer)
        ASSERT_TRUE(add_image_buffer(chnl, (size_t)per_buffer * frame_size_[chnl]).pending());
    ASSERT_TRUE(add_buffer_data(chnl, frames).pending());
}

void DmaTest::grab(const std::string& description, unsigned frames, UCHAR format, ULONG skip) {
    start_machine(description);
    ASSERT_TRUE(prepare(0, format).ok);
    register_ring(0, frames);
    ASSERT_TRUE(start(0, skip).ok);
}

Reply DmaTest::start(UCHAR chnl, ULONG skip) {
    return control(h_, VELMCTL_DMA_START_GRABBING, Request(chnl, key_).add(skip), 4);
}

Reply DmaTest::stop(UCHAR chnl) {
    // From here frame() throws for this channel until new buffers are added, while record() can
    // still read the array.
    frames_[chnl].clear();
    return control(h_, VELMCTL_DMA_STOP_GRABBING, Request(chnl, key_), 4);
}

// A lock that finds no frame is cancelled after the wait, so a test cannot hang on it.
Reply DmaTest::lock(UCHAR chnl) {
    // The 49 bytes are the four that locked() skips and the record behind them.
    Pending p(h_, VELMCTL_DMA_LOCK_BUFFER, Request(chnl, key_), nullptr, 49);
    EXPECT_FALSE(p.pending(kGenerous)) << "no frame to lock";
    p.cancel();
    return p.reply();
}

std::unique_ptr<Pending> DmaTest::lock_async(UCHAR chnl) {
    // The caller owns the request; dropping it cancels a lock that is still waiting.
    return std::make_unique<Pending>(h_, VELMCTL_DMA_LOCK_BUFFER, Request(chnl, key_), nullptr, 49);
}

Reply DmaTest::free_buffer(UCHAR chnl, ULONG index) {
    return control(h_, VELMCTL_DMA_FREE_BUFFER, Request(chnl, key_).add(index), 4);
}

Reply DmaTest::set_snap_timeout(ULONG ms) {
    return control(h_, VELMCTL_DMA_SET_SNAP_TIMEOUT, Request(0, key_).add(ms), 4);
}

std::unique_ptr<Pending> DmaTest::snap(PageMemory& memory) {
    // Output goes straight into the caller's memory, which must outlive the returned request.
    return std::make_unique<Pending>(h_, VELMCTL_DMA_SNAP_IMAGE_0, Request(), memory.data(),
                                     (DWORD)memory.size());
}

void DmaTest::step(unsigned frames) {
    for (unsigned i = 0; i < frames; ++i) {
        ASSERT_TRUE(board()->step(1));
        // Each frame is handled before the next one starts, so its completion is not mixed with a
        // later one by chance.
        ASSERT_TRUE(kernel::test::wait_idle(0));
    }
}

void DmaTest::step_audio(unsigned blocks) {
    for (unsigned i = 0; i < blocks; ++i) {
        ASSERT_TRUE(board()->step_audio_blocks(1));
        ASSERT_TRUE(kernel::test::wait_idle(0));
    }
}

Record unpacked(const DMA_BUFFER_DATA& d) {
    // Filled by position, so the order must follow the declaration of Record; two swapped ULONG
    // fields would still compile.
    return {d.fnum,  d.ts,    d.dma_status, d.user_addr,  d.field,
            d.state, d.n_mdl, d.n_mdl_buff, d.buff_index, d.count};
}

Record DmaTest::record(UCHAR chnl, ULONG n) const {
    DMA_BUFFER_DATA d{};
    // Reads the array registered last; n is not checked against its length. The result is a
    // snapshot that later driver writes do not change.
    const auto& array = data_[chnl].back().memory;
    std::memcpy(&d, array->data() + n * sizeof(DMA_BUFFER_DATA), sizeof(d));
    return unpacked(d);
}

void DmaTest::write_record(UCHAR chnl, ULONG n, const DMA_BUFFER_DATA& d) {
    std::memcpy(data_[chnl].back().memory->data() + n * sizeof(DMA_BUFFER_DATA), &d, sizeof(d));
}

uint8_t* DmaTest::frame(UCHAR chnl, ULONG n) const {
    return frames_[chnl].at(n);
}

Record DmaTest::locked(const Reply& r) {
    DMA_BUFFER_DATA d{};
    // A shorter reply gives a record of zeros.
    if (r.out.size() >= 49)
        std::memcpy(&d, r.out.data() + 4, sizeof(d));
    return unpacked(d);
}

bool DmaTest::registrations_ended(UCHAR chnl, NTSTATUS status) const {
    // Covers each registration made on the channel so far, including those an earlier prepare or
    // stop ended, so all must share the status. With none registered the answer is true.
    for (const auto* list : {&buffers_[chnl], &data_[chnl]})
        for (const auto& r : *list)
            if (r.request->pending(kGenerous) || r.request->status() != status)
                return false;
    return true;
}

} // namespace velm::driver_test
