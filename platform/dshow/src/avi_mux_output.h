// The AVI file being written: libavformat's avi muxer over an AVIOContext that writes into the
// file writer's IStream. Packets go out one by one as they come (no interleaving wait); after
// each one the context is flushed, so a failed write is the failure of that packet.
#pragma once

#include "avi_mux_streams.h"

#include "velm/com/ptr.h"

#include <objidl.h>

#include <mutex>
#include <vector>

struct AVFormatContext;
struct AVIOContext;
struct AVPacket;

namespace velm::dshow {

class AviOutput {
public:
    AviOutput() = default;
    ~AviOutput();
    AviOutput(const AviOutput&) = delete;
    AviOutput& operator=(const AviOutput&) = delete;

    // Makes the streams of the types (in this order) and writes the header into `stream`.
    HRESULT begin(IStream* stream, const std::vector<const AM_MEDIA_TYPE*>& types);
    // One sample of stream `index`. Video: `start` (100-ns units) places it, and frames left out
    // since the previous one become empty chunks; audio: the samples are counted. An empty
    // `data` with `size` 0 is an empty frame. VFW_E_WRONG_STATE once finished.
    HRESULT write(size_t index, const BYTE* data, long size, REFERENCE_TIME start, bool has_time,
                  bool sync);
    // The trailer, once; later calls answer what the first one did. *written_now tells whether
    // this call was the one that wrote it.
    HRESULT finish(bool* written_now = nullptr);
    bool active();

private:
    struct Stream {
        AviStreamInfo info;
        int64_t next_pts = 0; // video: frame after the last; audio: samples so far
        bool started = false;
    };
    HRESULT start(IStream* stream, const std::vector<const AM_MEDIA_TYPE*>& types);
    static int write_packet(void* opaque, uint8_t* buf, int size);
    static int64_t seek(void* opaque, int64_t offset, int whence);
    HRESULT check_io(int av_result);
    int64_t video_pts(Stream& s, REFERENCE_TIME start, bool has_time);
    HRESULT write_packet_locked(size_t index, AVPacket* pkt);
    void release();

    std::mutex lock_; // one packet at a time, from any input's thread
    velm::com::ComPtr<IStream> stream_;
    AVFormatContext* format_ = nullptr;
    AVIOContext* io_ = nullptr;
    std::vector<Stream> streams_;
    HRESULT io_error_ = S_OK; // the stream's answer to the failed write
    bool finished_ = false;
    HRESULT finish_result_ = S_OK;
};

} // namespace velm::dshow
