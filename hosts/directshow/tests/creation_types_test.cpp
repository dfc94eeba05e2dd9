// Creation of the filters (the board choice) and the video pin's media types and stream
// configuration on boards of several inputs.
#include "capture_fixture.h"

#include <ORVSDI.h>
#include <dshow.h>

namespace {

struct Types {
    std::vector<CMediaType> types;
};

// The four types the video pin offers by position.
std::vector<CMediaType> offered(IPin* pin) {
    // Stays empty when the pin gives no enumerator, so callers that need the types check the size.
    std::vector<CMediaType> out;
    IEnumMediaTypes* types = nullptr;
    if (FAILED(pin->EnumMediaTypes(&types)))
        return out;
    for (AM_MEDIA_TYPE* mt = nullptr; types->Next(1, &mt, nullptr) == S_OK;) {
        // CMediaType copies the format block as well, so the enumerator's type can be freed right
        // after.
        out.emplace_back(*mt);
        DeleteMediaType(mt);
    }
    types->Release();
    return out;
}

// The cast is unchecked. Of the native types, only positions 2 and 3 carry this block; 0 and 1
// carry the shorter one that vih reads.
const VIDEOINFOHEADER2& vih2(const CMediaType& mt) {
    return *reinterpret_cast<const VIDEOINFOHEADER2*>(mt.pbFormat);
}
const VIDEOINFOHEADER& vih(const CMediaType& mt) {
    return *reinterpret_cast<const VIDEOINFOHEADER*>(mt.pbFormat);
}

using CreationTest = CaptureTest;

// A failed creation still builds the object and destroys it again, so both traces appear exactly
// once. The blank at the end of each line is part of the text compared.
TEST_F(CreationTest, NeedsALockedBoard) {
    boot({BoardSpec{"none"}});
    HRESULT hr = S_OK;
    EXPECT_FALSE(create(CLSID_VelmCapture, &hr));
    EXPECT_EQ(hr, E_FAIL);
    EXPECT_EQ(count_traces(u"CVelmCapture->Constructor->#1 "), 1u);
    EXPECT_EQ(count_traces(u"CVelmCapture->Destructor->#1 "), 1u);
}

TEST_F(CreationTest, BoardWhosePortZeroAccessIsHeldIsSkipped) {
    boot({BoardSpec{}, BoardSpec{}});
    // A first filter takes port 0 of the first board by running.
    ComPtr<IBaseFilter> first = create(CLSID_VelmCapture);
    ASSERT_TRUE(first);
    GraphHost host;
    RecordingSink* sink = nullptr;
    ComPtr<IBaseFilter> sink_filter = new_sink(&sink);
    connect(host, first.get(), sink_filter.get());
    // Pausing is enough to make the first filter take the port, so the second one below finds it
    // held.
    ASSERT_EQ(host.pause(), S_OK);
    // The second filter chooses the second board: it grabs while the first one runs.
    ComPtr<IBaseFilter> second = create(CLSID_VelmCapture);
    ASSERT_TRUE(second);
    GraphHost other;
    RecordingSink* sink2 = nullptr;
    ComPtr<IBaseFilter> sink2_filter = new_sink(&sink2);
    connect(other, second.get(), sink2_filter.get());
    ASSERT_EQ(other.run(), S_OK);
    // Only the second board, index 1, is stepped. A sample in sink2 therefore proves which board
    // the second filter chose, as the first board produces nothing here.
    step(1, 1);
    EXPECT_TRUE(sink2->wait_samples(1));
    EXPECT_EQ(other.stop(), S_OK);
    EXPECT_EQ(host.stop(), S_OK);
}

TEST_F(CreationTest, AudioFilterNeedsEmbeddedAudio) {
    // The last argument makes a board without an audio port, so the signal is present and only the
    // audio is lacking.
    boot({BoardSpec{"1080i50", velm::sim::Pattern::bars, true}});
    HRESULT hr = S_OK;
    EXPECT_FALSE(create(CLSID_VelmAudioCapture, &hr));
    EXPECT_EQ(hr, E_FAIL);
}

using VideoTypesTest = CaptureTest;

TEST_F(VideoTypesTest, WithoutSignalTheTypesAre720p60) {
    boot({BoardSpec{"1080i50"}});
    ComPtr<IBaseFilter> filter = create(CLSID_VelmCapture);
    ASSERT_TRUE(filter);
    // The signal goes after creation, because a filter cannot be created on a board without one.
    board().set_signal(false);
    const auto types = offered(output_pin(filter.get()).get());
    // The stored format (index 0) is the only one offered, read when the signal was there.
    ASSERT_EQ(types.size(), 4u);
    auto config = query<IAMStreamConfig>(output_pin(filter.get()).get(), IID_IAMStreamConfig);
    AM_MEDIA_TYPE* mt = nullptr;
    BYTE caps[128] = {};
    // GetStreamCaps reads the input again on each call. With no signal the reported width is 0, so
    // the type is built from the defaults, 1280 by 720 at 60 frames, which is 166666 units a
    // frame.
    ASSERT_EQ(config->GetStreamCaps(3, &mt, caps), S_OK);
    const CMediaType rgb32(*mt);
    DeleteMediaType(mt);
    EXPECT_EQ(vih2(rgb32).bmiHeader.biWidth, 1280);
    EXPECT_EQ(vih2(rgb32).bmiHeader.biHeight, 720);
    EXPECT_EQ(vih2(rgb32).AvgTimePerFrame, 10000000 / 60);
    EXPECT_EQ(vih2(rgb32).dwInterlaceFlags, 0u);
    auto* vscc = reinterpret_cast<VIDEO_STREAM_CONFIG_CAPS*>(caps);
    EXPECT_EQ(vscc->guid, FORMAT_VideoInfo2);
    EXPECT_EQ(vscc->MaxOutputSize.cx, 1280);
    EXPECT_EQ(vscc->MinFrameInterval, 10000000 / 60);
}

TEST_F(VideoTypesTest, NativeTypesOfTheInput) {
    // The expected frame time is in units of 100 ns: 1080i50 has 50 fields or 25 frames, giving
    // 400000; 1080p24 gives 416666 after integer division; 720p50 gives 200000.
    struct Case {
        const char* standard;
        LONG width, height;
        REFERENCE_TIME frame;
        DWORD interlace;
    };
    // Interlaced rates count fields; standard 16 (1080p24) is 24 frames whatever the rate.
    const Case cases[] = {{"1080i50", 1920, 1080, 400000, 1},
                          {"1080p24", 1920, 1080, 10000000 / 24, 0},
                          {"720p50", 1280, 720, 200000, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.standard);
        boot({BoardSpec{c.standard}});
        ComPtr<IBaseFilter> filter = create(CLSID_VelmCapture);
        ASSERT_TRUE(filter);
        auto config = query<IAMStreamConfig>(output_pin(filter.get()).get(), IID_IAMStreamConfig);
        int count = 0, size = 0;
        ASSERT_EQ(config->GetNumberOfCapabilities(&count, &size), S_OK);
        EXPECT_EQ(count, 4);
        EXPECT_EQ(size, 128);
        const GUID subtypes[] = {MEDIASUBTYPE_YUY2, MEDIASUBTYPE_RGB24, MEDIASUBTYPE_UYVY,
                                 MEDIASUBTYPE_RGB32};
        const WORD bits[] = {16, 24, 16, 32};
        for (int i = 0; i < 4; ++i) {
            AM_MEDIA_TYPE* mt = nullptr;
            BYTE caps[128] = {};
            ASSERT_EQ(config->GetStreamCaps(i, &mt, caps), S_OK);
            const CMediaType type(*mt);
            DeleteMediaType(mt);
            EXPECT_EQ(type.subtype, subtypes[i]);
            // The bitmap header lies at a different offset in the two format blocks, so the cast
            // has to follow the index.
            const BITMAPINFOHEADER& bih = i < 2 ? vih(type).bmiHeader : vih2(type).bmiHeader;
            EXPECT_EQ(bih.biWidth, c.width);
            EXPECT_EQ(bih.biHeight, c.height);
            EXPECT_EQ(bih.biBitCount, bits[i]);
            // The rows of these sizes are already multiples of four bytes, so the plain product
            // matches the padded size: 1920 * 24 / 8 * 1080 = 6220800.
            EXPECT_EQ(type.lSampleSize, ULONG(c.width * bits[i] / 8 * c.height));
            EXPECT_EQ(i < 2 ? vih(type).AvgTimePerFrame : vih2(type).AvgTimePerFrame, c.frame);
            if (i >= 2) {
                EXPECT_EQ(vih2(type).dwInterlaceFlags, c.interlace);
                // Both frame sizes in the table, 1920x1080 and 1280x720, reduce to the same 16:9.
                EXPECT_EQ(vih2(type).dwPictAspectRatioX, 16u);
                EXPECT_EQ(vih2(type).dwPictAspectRatioY, 9u);
            }
        }
        BYTE caps[128] = {};
        AM_MEDIA_TYPE* mt = nullptr;
        // Index 4 is the first one past the list and ends an enumeration with S_FALSE, which is
        // not an error code. Nothing is allocated, so mt needs no freeing.
        EXPECT_EQ(config->GetStreamCaps(4, &mt, caps), S_FALSE);
        filter.reset();
        CoFreeUnusedLibraries();
    }
}

TEST_F(VideoTypesTest, SetFormatStoresTheOnlyOfferedTypeAndTheRegistryValue) {
    boot();
    set_format_value(u"VideoFormat", 7); // above 3: read as 0
    // The stored index is read during construction, so the out-of-range 7 must already be in the
    // registry. Reading it as 0 makes YUY2 the current format.
    ComPtr<IBaseFilter> filter = create(CLSID_VelmCapture);
    ASSERT_TRUE(filter);
    ComPtr<IPin> pin = output_pin(filter.get());
    auto config = query<IAMStreamConfig>(pin.get(), IID_IAMStreamConfig);
    AM_MEDIA_TYPE* current = nullptr;
    ASSERT_EQ(config->GetFormat(&current), S_OK);
    EXPECT_EQ(current->subtype, MEDIASUBTYPE_YUY2);
    DeleteMediaType(current);

    AM_MEDIA_TYPE* uyvy = nullptr;
    BYTE caps[128] = {};
    ASSERT_EQ(config->GetStreamCaps(2, &uyvy, caps), S_OK);
    ASSERT_EQ(config->SetFormat(uyvy), S_OK);
    DeleteMediaType(uyvy);
    // Position 2 is UYVY. It shares its 16 bits with YUY2, so this also checks that the kind of
    // format block tells the two apart.
    EXPECT_EQ(format_value(u"VideoFormat"), 2u);
    // After SetFormat the enumerator repeats the chosen type at its positions, while GetStreamCaps
    // goes on listing the native ones.
    for (const CMediaType& mt : offered(pin.get()))
        EXPECT_EQ(mt.subtype, MEDIASUBTYPE_UYVY);
    AM_MEDIA_TYPE* yuy2 = nullptr;
    ASSERT_EQ(config->GetStreamCaps(0, &yuy2, caps), S_OK); // still the native list
    EXPECT_EQ(yuy2->subtype, MEDIASUBTYPE_YUY2);
    DeleteMediaType(yuy2);
    EXPECT_EQ(count_traces(u"CVelmStream->setFormat->S_OK"), 2u); // construction and ours
}

// Each rejected length is one byte short of the block its type needs: 88 for VIDEOINFOHEADER, 112
// for VIDEOINFOHEADER2, 18 for WAVEFORMATEX and 40 for WAVEFORMATEXTENSIBLE. The full 112 and 40
// are accepted, which shows that the length alone caused the refusal.
TEST_F(VideoTypesTest, IncompleteFormatBlocksAndOtherTypesAreRefused) {
    boot();
    // The two smart pointers keep the filters alive for the raw pointers in the table below.
    ComPtr<IBaseFilter> video = create(CLSID_VelmCapture);
    ComPtr<IBaseFilter> audio = create(CLSID_VelmAudioCapture);
    ASSERT_TRUE(video && audio);
    struct Case {
        IBaseFilter* filter;
        int caps;
        ULONG length; // the format block cut to this many bytes (0: no block)
        HRESULT expected;
    };
    const Case cases[] = {{video.get(), 0, 87, VFW_E_INVALIDMEDIATYPE},
                          {video.get(), 2, 111, VFW_E_INVALIDMEDIATYPE},
                          {video.get(), 2, 0, VFW_E_INVALIDMEDIATYPE},
                          {video.get(), 2, 112, S_OK},
                          {audio.get(), 0, 17, VFW_E_INVALIDMEDIATYPE},
                          {audio.get(), 1, 39, VFW_E_INVALIDMEDIATYPE},
                          {audio.get(), 1, 40, S_OK}};
    for (const Case& c : cases) {
        auto config = query<IAMStreamConfig>(output_pin(c.filter).get(), IID_IAMStreamConfig);
        AM_MEDIA_TYPE* mt = nullptr;
        BYTE caps[128] = {};
        ASSERT_EQ(config->GetStreamCaps(c.caps, &mt, caps), S_OK);
        // Only the stated length shrinks. The allocation stays as it was, so DeleteMediaType can
        // still free it.
        mt->cbFormat = c.length;
        // DeleteMediaType goes by cbFormat and skips a block of length 0, so the block is freed by
        // hand and the pointer cleared.
        if (c.length == 0) {
            CoTaskMemFree(mt->pbFormat);
            mt->pbFormat = nullptr;
        }
        EXPECT_EQ(config->SetFormat(mt), c.expected) << c.caps << " " << c.length;
        DeleteMediaType(mt);
    }
}

TEST_F(VideoTypesTest, PinCategoryIsCaptureAndReadOnly) {
    boot();
    ComPtr<IBaseFilter> filter = create(CLSID_VelmCapture);
    ASSERT_TRUE(filter);
    auto ks = query<IKsPropertySet>(output_pin(filter.get()).get(), IID_IKsPropertySet);
    ASSERT_TRUE(ks);
    GUID category{};
    DWORD returned = 0;
    EXPECT_EQ(ks->Get(AMPROPSETID_Pin, AMPROPERTY_PIN_CATEGORY, nullptr, 0, &category,
                      sizeof(category), &returned),
              S_OK);
    EXPECT_EQ(category, PIN_CATEGORY_CAPTURE);
    // The category is a GUID, hence 16 bytes.
    EXPECT_EQ(returned, 16u);
    // A null buffer asks for the size only and succeeds as long as there is somewhere to put it.
    // With both pointers null, as in the next call, there is nothing to answer and the result is
    // E_POINTER.
    EXPECT_EQ(ks->Get(AMPROPSETID_Pin, AMPROPERTY_PIN_CATEGORY, nullptr, 0, nullptr, 0, &returned),
              S_OK);
    EXPECT_EQ(ks->Get(AMPROPSETID_Pin, AMPROPERTY_PIN_CATEGORY, nullptr, 0, nullptr, 0, nullptr),
              E_POINTER);
    // A buffer of 15 bytes is one short of a GUID and is refused.
    EXPECT_EQ(
        ks->Get(AMPROPSETID_Pin, AMPROPERTY_PIN_CATEGORY, nullptr, 0, &category, 15, &returned),
        E_UNEXPECTED);
    // A known property set with a property the pin lacks gives a different code from an unknown
    // set, which the next call tries by passing a category GUID as the set.
    EXPECT_EQ(ks->Get(AMPROPSETID_Pin, AMPROPERTY_PIN_MEDIUM, nullptr, 0, &category, 16, nullptr),
              HRESULT(0x80070490));
    EXPECT_EQ(ks->Get(PIN_CATEGORY_CAPTURE, 0, nullptr, 0, &category, 16, nullptr),
              HRESULT(0x80070492));
    DWORD support = 0;
    EXPECT_EQ(ks->QuerySupported(AMPROPSETID_Pin, AMPROPERTY_PIN_CATEGORY, &support), S_OK);
    // Reading is the only access reported, in line with Set returning E_NOTIMPL below.
    EXPECT_EQ(support, DWORD(KSPROPERTY_SUPPORT_GET));
    EXPECT_EQ(ks->Set(AMPROPSETID_Pin, AMPROPERTY_PIN_CATEGORY, nullptr, 0, &category, 16),
              E_NOTIMPL);
}

} // namespace
