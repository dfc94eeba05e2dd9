/*
 * Writes one AVI file at a time through libavformat, whose output passes through the write_packet
 * and seek callbacks into an IStream. begin sets up the contexts and writes the header, write
 * turns each sample into a packet placed by frame or audio sample number, and finish adds the
 * trailer. The public calls take lock_; the private helpers do not, so they rely on their caller
 * for it. A failure of the stream is kept in io_error_, so callers get its HRESULT and not an
 * FFmpeg code.
 */
#include "avi_mux_output.h"

#include <vfwmsgs.h>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <cstring>
#include <memory>

namespace velm::dshow {
namespace {

constexpr int kIoBufferSize = 64 * 1024;
constexpr int64_t kMaxSkippedFrames = 60'000; // the avi muxer's own limit

struct PacketDeleter {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};

// Rounds to the nearest whole number, so a slightly early timestamp keeps its frame: with b =
// 333,333, a = 333,000 gives (333,000 + 166,666) / 333,333 = 1, where plain division gives 0. b
// must be positive.
int64_t rounded_div(int64_t a, int64_t b) {
    return a >= 0 ? (a + b / 2) / b : -((-a + b / 2) / b);
}

} // namespace

AviOutput::~AviOutput() {
    release();
}

int AviOutput::write_packet(void* opaque, uint8_t* buf, int size) {
    auto* self = static_cast<AviOutput*>(opaque);
    if (size <= 0)
        return 0; // an empty frame's data: nothing for the stream
    ULONG written = 0;
    HRESULT hr = self->stream_->Write(buf, ULONG(size), &written);
    if (FAILED(hr) || written != ULONG(size)) {
        // FFmpeg hands on just its own error code, so the HRESULT is kept for check_io. A write
        // that succeeds but falls short is taken as a full medium.
        self->io_error_ = FAILED(hr) ? hr : STG_E_MEDIUMFULL;
        return AVERROR(EIO);
    }
    return size;
}

int64_t AviOutput::seek(void* opaque, int64_t offset, int whence) {
    auto* self = static_cast<AviOutput*>(opaque);
    // AVSEEK_FORCE is a flag mixed into whence and has to go before the comparisons. A size query
    // is answered with -1, meaning unsupported.
    whence &= ~AVSEEK_FORCE;
    if (whence == AVSEEK_SIZE)
        return -1;
    const DWORD origin = whence == SEEK_CUR   ? STREAM_SEEK_CUR
                         : whence == SEEK_END ? STREAM_SEEK_END
                                              : STREAM_SEEK_SET;
    LARGE_INTEGER move;
    move.QuadPart = offset;
    ULARGE_INTEGER at{};
    HRESULT hr = self->stream_->Seek(move, origin, &at);
    if (FAILED(hr)) {
        self->io_error_ = hr;
        return AVERROR(EIO);
    }
    return int64_t(at.QuadPart);
}

HRESULT AviOutput::check_io(int av_result) {
    // avio_flush returns nothing, so a write that fails there shows only in io_->error, even when
    // the muxer call before it succeeded.
    if (io_ && io_->error < 0 && av_result >= 0)
        av_result = io_->error;
    if (av_result >= 0)
        return S_OK;
    if (FAILED(io_error_))
        return io_error_;
    return av_result == AVERROR(ENOMEM) ? E_OUTOFMEMORY : E_FAIL;
}

HRESULT AviOutput::begin(IStream* stream, const std::vector<const AM_MEDIA_TYPE*>& types) {
    std::lock_guard g(lock_);
    HRESULT hr = start(stream, types);
    if (FAILED(hr))
        release(); // nothing to finish
    return hr;
}

HRESULT AviOutput::start(IStream* stream, const std::vector<const AM_MEDIA_TYPE*>& types) {
    release();
    stream_ = velm::com::ComPtr<IStream>::share(stream);
    io_error_ = S_OK;
    finished_ = false;
    finish_result_ = S_OK;
    if (avformat_alloc_output_context2(&format_, nullptr, "avi", nullptr) < 0)
        return E_OUTOFMEMORY;
    auto* buffer = static_cast<uint8_t*>(av_malloc(kIoBufferSize));
    io_ = buffer ? avio_alloc_context(buffer, kIoBufferSize, 1, this, nullptr, write_packet, seek)
                 : nullptr;
    if (!io_) {
        av_free(buffer);
        return E_OUTOFMEMORY;
    }
    io_->seekable = AVIO_SEEKABLE_NORMAL;
    io_->direct = 1; // frames go from the sample straight to the stream
    format_->pb = io_;
    format_->flags |= AVFMT_FLAG_CUSTOM_IO;
    for (const AM_MEDIA_TYPE* mt : types) {
        AVStream* st = avformat_new_stream(format_, nullptr);
        if (!st)
            return E_OUTOFMEMORY;
        Stream s;
        HRESULT hr = describe_stream(*mt, &s.info, st->codecpar);
        if (FAILED(hr))
            return hr;
        // One tick is one frame or one audio sample: a frame_time of 400,000 gives 400,000 /
        // 10,000,000, which is 1/25 s.
        st->time_base = s.info.type == AVMEDIA_TYPE_VIDEO
                            ? av_make_q(int(s.info.frame_time), 10'000'000)
                            : av_make_q(1, s.info.sample_rate);
        streams_.push_back(s);
    }
    AVDictionary* options = nullptr;
    av_dict_set(&options, "flipped_raw_rgb", "1", 0);
    const int result = avformat_write_header(format_, &options);
    av_dict_free(&options);
    if (result >= 0)
        avio_flush(io_);
    return check_io(result);
}

int64_t AviOutput::video_pts(Stream& s, REFERENCE_TIME start, bool has_time) {
    return has_time ? rounded_div(start, s.info.frame_time) : s.next_pts;
}

HRESULT AviOutput::write_packet_locked(size_t index, AVPacket* pkt) {
    AVStream* st = format_->streams[index];
    Stream& s = streams_[index];
    // avformat_write_header may replace the time base set in start, so the frame or sample count
    // is converted from the unit asked for to the one the muxer chose.
    const AVRational counted = s.info.type == AVMEDIA_TYPE_VIDEO
                                   ? av_make_q(int(s.info.frame_time), 10'000'000)
                                   : av_make_q(1, s.info.sample_rate);
    pkt->stream_index = int(index);
    pkt->pts = pkt->dts = av_rescale_q(pkt->pts, counted, st->time_base);
    const int result = av_write_frame(format_, pkt);
    if (result >= 0)
        avio_flush(io_);
    return check_io(result);
}

HRESULT AviOutput::write(size_t index, const BYTE* data, long size, REFERENCE_TIME start,
                         bool has_time, bool sync) {
    std::lock_guard g(lock_);
    if (!format_ || finished_ || index >= streams_.size())
        return VFW_E_WRONG_STATE;
    Stream& s = streams_[index];
    std::unique_ptr<AVPacket, PacketDeleter> pkt(av_packet_alloc());
    if (!pkt)
        return E_OUTOFMEMORY;
    // The packet borrows the sample's bytes: nothing is copied on the way to the stream.
    pkt->data = const_cast<uint8_t*>(data);
    pkt->size = int(size);
    if (s.info.raw || sync)
        pkt->flags |= AV_PKT_FLAG_KEY;
    if (s.info.type == AVMEDIA_TYPE_VIDEO) {
        // A frame never goes before or onto the previous one.
        const int64_t pts = std::max(video_pts(s, start, has_time), s.next_pts);
        // With a frame_time of 400,000, frame 0 written and a sample at 20,000,000, pts is 50 and
        // next_pts 1, so 49 frames are left out. A refused sample leaves next_pts alone, and the
        // next one is still measured from the last accepted frame.
        if (pts - s.next_pts > kMaxSkippedFrames)
            return E_INVALIDARG;
        if (!s.started && pts > 0) {
            // Frames left out before the first one: an empty frame at 0, the muxer fills the rest.
            std::unique_ptr<AVPacket, PacketDeleter> empty(av_packet_alloc());
            if (!empty)
                return E_OUTOFMEMORY;
            empty->pts = 0;
            HRESULT hr = write_packet_locked(index, empty.get());
            if (FAILED(hr))
                return hr;
        }
        pkt->pts = pts;
        pkt->duration = 1;
        // The palette travels with the first real frame. An empty frame written at 0 does not set
        // started, so it does not use up this chance.
        if (s.info.palette && !s.started) {
            uint8_t* side = av_packet_new_side_data(pkt.get(), AV_PKT_DATA_PALETTE, AVPALETTE_SIZE);
            if (!side)
                return E_OUTOFMEMORY;
            std::memcpy(side, s.info.colours.data(), AVPALETTE_SIZE);
        }
        s.next_pts = pts + 1;
    } else {
        if (size <= 0)
            return S_OK; // no samples, nothing to place
        pkt->pts = s.next_pts;
        // For PCM with 4-byte blocks, 4,096 bytes are 1,024 frames, and next_pts moves on by that
        // much whatever the timestamp says.
        const int frames =
            s.info.raw ? int(size / s.info.block_align)
                       : av_get_audio_frame_duration2(format_->streams[index]->codecpar, int(size));
        // A start of 5,000,000 at 48,000 Hz becomes sample 24,000. The maximum here and the step
        // of at least 1 below keep the positions rising.
        if (frames <= 0 && has_time) // a format whose packets do not tell their length
            pkt->pts = std::max(s.next_pts, av_rescale(start, s.info.sample_rate, 10'000'000));
        s.next_pts = pkt->pts + std::max(frames, 1);
    }
    s.started = true;
    return write_packet_locked(index, pkt.get());
}

HRESULT AviOutput::finish(bool* written_now) {
    std::lock_guard g(lock_);
    if (written_now)
        *written_now = false;
    if (!format_ || finished_)
        return finish_result_;
    // Set before the trailer is tried, so a failed attempt is not repeated: later calls return the
    // stored result and write refuses further samples.
    finished_ = true;
    if (written_now)
        *written_now = true;
    const int result = av_write_trailer(format_);
    if (result >= 0)
        avio_flush(io_);
    finish_result_ = check_io(result);
    if (SUCCEEDED(finish_result_))
        stream_->Commit(0);
    return finish_result_;
}

bool AviOutput::active() {
    std::lock_guard g(lock_);
    return format_ && !finished_;
}

void AviOutput::release() {
    if (format_)
        avformat_free_context(format_); // frees the muxer's state, not the custom I/O
    format_ = nullptr;
    if (io_) {
        // The AVIO layer may have replaced the buffer allocated in start, so the context's current
        // pointer is freed. avio_context_free does not free the buffer itself.
        av_freep(&io_->buffer);
        avio_context_free(&io_);
    }
    streams_.clear();
    stream_.reset();
}

} // namespace velm::dshow
