// CTransformFilter: connection order, type checks, the sample path and stream events.
#include "filters.h"
#include "media_filters.h"

#include <gtest/gtest.h>

// Places a small CTransformFilter subclass between a push source and a recording sink in a graph,
// and follows types, samples and stream events through it. Inverter takes TestA and gives TestB,
// so its two connections carry different types and mixing them up would show. The tests push
// samples themselves and look at the sink straight after each push, without waiting. The input has
// to be connected before the output, since the output has no types to offer until then.
CFactoryTemplate g_Templates[] = {{u"Test source", &CLSID_TestSource, nullptr, nullptr, nullptr}};
int g_cTemplates = 1;

namespace {

// TestA in, TestB out; inverts the bytes and drops a sample whose first byte is 0xFF.
class Inverter : public CTransformFilter {
public:
    explicit Inverter(HRESULT*) : CTransformFilter(u"Inverter", nullptr, GUID_NULL) {}

    int started = 0;
    int stopped = 0;

    HRESULT CheckInputType(const CMediaType* in) override {
        return *in->Subtype() == MEDIASUBTYPE_TestA ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
    }
    HRESULT CheckTransform(const CMediaType* in, const CMediaType* out) override {
        return *in->Subtype() == MEDIASUBTYPE_TestA && *out->Subtype() == MEDIASUBTYPE_TestB
                   ? S_OK
                   : VFW_E_TYPE_NOT_ACCEPTED;
    }
    HRESULT GetMediaType(int i, CMediaType* mt) override {
        // VFW_S_NO_MORE_ITEMS is a success code that ends the enumeration, so TestB at position 0
        // is the only type offered.
        if (i > 0)
            return VFW_S_NO_MORE_ITEMS;
        *mt = test_type(MEDIASUBTYPE_TestB);
        return S_OK;
    }
    HRESULT DecideBufferSize(IMemAllocator* alloc, ALLOCATOR_PROPERTIES* props) override {
        // One output buffer is enough, as the sink records a copy of the data; 64 bytes leave
        // ample room for the 4-byte samples pushed here.
        props->cBuffers = 1;
        props->cbBuffer = 64;
        ALLOCATOR_PROPERTIES actual;
        return alloc->SetProperties(props, &actual);
    }
    HRESULT StartStreaming() override {
        ++started;
        return S_OK;
    }
    HRESULT StopStreaming() override {
        ++stopped;
        return S_OK;
    }
    HRESULT Transform(IMediaSample* in, IMediaSample* out) override {
        BYTE *src, *dst;
        in->GetPointer(&src);
        out->GetPointer(&dst);
        const long n = in->GetActualDataLength();
        if (n > 0 && src[0] == 0xFF)
            return S_FALSE;
        for (long i = 0; i < n; ++i)
            dst[i] = BYTE(~src[i]);
        // The output buffer does not take over the input's length by itself.
        out->SetActualDataLength(n);
        return S_OK;
    }
};

class TransformFilter : public MediaGraph {
protected:
    void SetUp() override {
        // The base fixture goes first, because add needs its graph.
        MediaGraph::SetUp();
        source_ = add<PushSource>(u"Source");
        source_->pin.types = {test_type(MEDIASUBTYPE_TestA), test_type(MEDIASUBTYPE_TestB)};
        inverter_ = add<Inverter>(u"Inverter");
        sink_ = add<RecordingSink>(u"Sink");
    }

    // GetPin adds no reference, so the result is not released, unlike a pin from FindPin.
    IPin* in() { return inverter_->GetPin(0); }
    IPin* out() { return inverter_->GetPin(1); }
    void connect_all() {
        ASSERT_EQ(graph_->ConnectDirect(&source_->pin, in(), nullptr), S_OK);
        ASSERT_EQ(graph_->ConnectDirect(out(), &sink_->pin, nullptr), S_OK);
    }
    // Only the first byte varies, as it decides whether Inverter drops the sample; each sample
    // lasts 10 units, so a start of 100 gives a stop of 110.
    HRESULT push(BYTE first, REFERENCE_TIME start) {
        const BYTE bytes[4] = {first, 1, 2, 3};
        return source_->pin.push(bytes, sizeof bytes, start, start + 10);
    }

    PushSource* source_ = nullptr;
    Inverter* inverter_ = nullptr;
    RecordingSink* sink_ = nullptr;
};

TEST_F(TransformFilter, OutputConnectsOnlyAfterTheInputWithTheFilterTypes) {
    IEnumMediaTypes* types = nullptr;
    ASSERT_EQ(out()->EnumMediaTypes(&types), S_OK);
    AM_MEDIA_TYPE* mt = nullptr;
    // S_FALSE means fewer items than asked for, here none, so there is no type to free.
    EXPECT_EQ(types->Next(1, &mt, nullptr), S_FALSE) << "no types before the input connects";
    types->Release();
    EXPECT_TRUE(FAILED(graph_->ConnectDirect(out(), &sink_->pin, nullptr)));

    // The source's TestB is refused by CheckInputType, its TestA taken.
    ASSERT_EQ(graph_->ConnectDirect(&source_->pin, in(), nullptr), S_OK);
    EXPECT_EQ(*inverter_->GetPin(0)->CurrentMediaType().Subtype(), MEDIASUBTYPE_TestA);
    ASSERT_EQ(graph_->ConnectDirect(out(), &sink_->pin, nullptr), S_OK);
    EXPECT_EQ(*inverter_->GetPin(1)->CurrentMediaType().Subtype(), MEDIASUBTYPE_TestB);

    // With the output connected a new input type must also pass CheckTransform.
    const CMediaType b = test_type(MEDIASUBTYPE_TestB);
    // A refusal is S_FALSE, which FAILED would not catch, hence the exact comparison.
    EXPECT_EQ(in()->QueryAccept(&b), S_FALSE);
    IPin* found = nullptr;
    ASSERT_EQ(inverter_->FindPin(u"Output", &found), S_OK);
    EXPECT_EQ(found, out());
    found->Release();
    EXPECT_EQ(inverter_->FindPin(u"Nope", &found), VFW_E_NOT_FOUND);
}

TEST_F(TransformFilter, SamplesAreTransformedWithTheirTimesAndADropMarksTheNextOne) {
    connect_all();
    ASSERT_EQ(control_->Run(), S_OK);
    EXPECT_EQ(inverter_->started, 1);
    ASSERT_EQ(push(0x10, 100), S_OK);
    ASSERT_EQ(push(0xFF, 200), S_OK); // dropped, not a failure
    ASSERT_EQ(push(0x20, 300), S_OK);
    ASSERT_EQ(sink_->pin.samples.size(), 2u);
    const Received& first = sink_->pin.samples[0];
    // The pushed bytes 10 01 02 03, each inverted.
    EXPECT_EQ(first.data, (std::vector<BYTE>{0xEF, 0xFE, 0xFD, 0xFC}));
    EXPECT_EQ(first.start, 100);
    EXPECT_EQ(first.stop, 110);
    EXPECT_TRUE(first.sync);
    EXPECT_FALSE(first.discontinuity);
    EXPECT_EQ(sink_->pin.samples[1].start, 300);
    // The second recorded sample is the third one pushed; it carries the mark for the one dropped
    // at 200.
    EXPECT_TRUE(sink_->pin.samples[1].discontinuity);

    ASSERT_EQ(control_->Stop(), S_OK);
    EXPECT_EQ(inverter_->stopped, 1);
    EXPECT_EQ(control_->Stop(), S_OK);
    EXPECT_EQ(inverter_->stopped, 1) << "stopping twice stops streaming once";
}

TEST_F(TransformFilter, EndOfStreamAndFlushesGoDownstream) {
    connect_all();
    // Paused is enough: the filter already passes samples on in that state.
    ASSERT_EQ(control_->Pause(), S_OK);
    ASSERT_EQ(source_->pin.DeliverBeginFlush(), S_OK);
    EXPECT_EQ(push(0x10, 0), S_FALSE) << "a flushing input takes no sample";
    ASSERT_EQ(source_->pin.DeliverEndFlush(), S_OK);
    ASSERT_EQ(push(0x10, 0), S_OK);
    ASSERT_EQ(source_->pin.DeliverEndOfStream(), S_OK);
    EXPECT_EQ(sink_->pin.begin_flush, 1);
    EXPECT_EQ(sink_->pin.end_flush, 1);
    EXPECT_EQ(sink_->pin.end_of_stream, 1);
    // Only the sample pushed after the end of the flush arrived.
    EXPECT_EQ(sink_->pin.samples.size(), 1u);
}

TEST_F(TransformFilter, PausedWithoutAnInputItEndsTheOutputStreamOnce) {
    connect_all();
    // Each pin drops only its own side, so the source pin and the filter's input are both
    // disconnected.
    ASSERT_EQ(graph_->Disconnect(&source_->pin), S_OK);
    ASSERT_EQ(graph_->Disconnect(in()), S_OK);
    ASSERT_EQ(control_->Pause(), S_OK);
    // With no input nothing would ever reach the sink, so Pause itself sends the end of stream and
    // leaves StartStreaming uncalled.
    EXPECT_EQ(sink_->pin.end_of_stream, 1);
    EXPECT_EQ(inverter_->started, 0);
    ASSERT_EQ(control_->Run(), S_OK);
    // The filter remembers that it has sent the end of stream, so going on to Run does not repeat
    // it.
    EXPECT_EQ(sink_->pin.end_of_stream, 1);
}

} // namespace
