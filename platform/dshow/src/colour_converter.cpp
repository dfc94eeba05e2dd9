/*
 * Converts uncompressed pictures from one pixel format to another at the same size, as a
 * DirectShow transform filter. While the pins connect, the input's media type decides which output
 * types are offered and accepted, and the output's type sets the buffer size. Starting to stream
 * reads both connected types once and opens the picture converter for them; each sample is then
 * converted from the input buffer straight into the output buffer using those stored descriptions.
 */
#include "colour_converter.h"
#include "picture_converter.h"
#include "raw_video.h"

namespace velm::dshow {
namespace {

const GUID* const kOutputs[] = {&MEDIASUBTYPE_RGB24, &MEDIASUBTYPE_RGB32, &MEDIASUBTYPE_YUY2,
                                &MEDIASUBTYPE_UYVY};

class ColourConverter final : public CTransformFilter {
public:
    ColourConverter() : CTransformFilter(u"Colour Converter", nullptr, CLSID_VelmColourConverter) {}

    HRESULT CheckInputType(const CMediaType* mtIn) override {
        return raw_video_of(*mtIn) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
    }

    // 8-bit RGB is refused as output only. An output in the input's own subtype passes here
    // although GetMediaType does not offer it.
    HRESULT CheckTransform(const CMediaType* mtIn, const CMediaType* mtOut) override {
        auto in = raw_video_of(*mtIn);
        auto out = raw_video_of(*mtOut);
        if (!in || !out || out->subtype == MEDIASUBTYPE_RGB8 || in->width != out->width ||
            in->height != out->height)
            return VFW_E_TYPE_NOT_ACCEPTED;
        return S_OK;
    }

    HRESULT GetMediaType(int iPosition, CMediaType* pMediaType) override {
        auto in = raw_video_of(m_pInput->CurrentMediaType());
        if (!in)
            return VFW_S_NO_MORE_ITEMS;
        int position = 0;
        // Positions count only the types offered, without the input's own. For YUY2 input,
        // position 2 is UYVY: RGB24 is 0, RGB32 is 1 and YUY2 is skipped.
        for (const GUID* subtype : kOutputs) {
            if (*subtype == in->subtype)
                continue;
            if (position++ == iPosition) {
                *pMediaType = make_raw_video_type(*subtype, in->width, in->height, in->frame_time);
                return S_OK;
            }
        }
        return VFW_S_NO_MORE_ITEMS;
    }

    HRESULT DecideBufferSize(IMemAllocator* pAllocator, ALLOCATOR_PROPERTIES* pprop) override {
        auto out = raw_video_of(m_pOutput->CurrentMediaType());
        if (!out)
            return E_UNEXPECTED;
        // Asks for at least one buffer, each holding a whole picture; an allocator that grants
        // smaller ones fails the connection.
        pprop->cBuffers = std::max<long>(pprop->cBuffers, 1);
        pprop->cbBuffer = long(out->image_size());
        ALLOCATOR_PROPERTIES actual{};
        HRESULT hr = pAllocator->SetProperties(pprop, &actual);
        if (FAILED(hr))
            return hr;
        return actual.cbBuffer < pprop->cbBuffer ? E_FAIL : S_OK;
    }

    HRESULT StartStreaming() override {
        // Transform uses in_ and out_ unchecked, so it relies on this having succeeded.
        in_ = raw_video_of(m_pInput->CurrentMediaType());
        out_ = raw_video_of(m_pOutput->CurrentMediaType());
        if (!in_ || !out_ || !converter_.open(in_->width, in_->height, in_->format, out_->format))
            return VFW_E_TYPE_NOT_ACCEPTED;
        return S_OK;
    }

    HRESULT Transform(IMediaSample* pIn, IMediaSample* pOut) override {
        BYTE* src = nullptr;
        BYTE* dst = nullptr;
        if (FAILED(pIn->GetPointer(&src)) || FAILED(pOut->GetPointer(&dst)))
            return E_POINTER;
        // The input is measured by the data it carries, the output by its capacity, since its data
        // length is set only after the conversion.
        if (size_t(pIn->GetActualDataLength()) < in_->image_size() ||
            size_t(pOut->GetSize()) < out_->image_size())
            return VFW_E_BUFFER_OVERFLOW;
        uint8_t* src_planes[4];
        uint8_t* dst_planes[4];
        int src_strides[4], dst_strides[4];
        in_->planes(src, src_planes, src_strides);
        out_->planes(dst, dst_planes, dst_strides);
        converter_.convert(src_planes, src_strides, dst_planes, dst_strides);
        pOut->SetActualDataLength(long(out_->image_size()));
        return S_OK;
    }

private:
    std::optional<RawVideo> in_, out_;
    PictureConverter converter_;
};

} // namespace

IBaseFilter* make_colour_converter() {
    auto* filter = new ColourConverter;
    // The base class starts its count at zero; this adds the one reference the caller owns.
    filter->NonDelegatingAddRef();
    return filter;
}

} // namespace velm::dshow
