// Pins agreeing on a type, the filter's state changes and the source's streaming loop.
#include "filters.h"

#include <gtest/gtest.h>

namespace {

// Streams from a test source to a test sink that the fixture connects and runs itself, with
// EventGraph in the graph's place to collect the source's events. The sink is started before the
// source, so that it is ready when the source's thread delivers its first sample, and stopped
// after it. The test thread waits on the signals of the sink pin and the graph before it checks
// what the streaming thread did. The last test instead goes through DllGetClassObject and the
// template table, which leads back to create_source.
CUnknown* CALLBACK create_source(LPUNKNOWN, HRESULT* phr) {
    return new TestSource(phr);
}

} // namespace

CFactoryTemplate g_Templates[] = {
    {u"Test source", &CLSID_TestSource, create_source, nullptr, nullptr}};
// Must equal the number of rows in g_Templates, since the class lookup walks that many.
int g_cTemplates = 1;

namespace {

class Streaming : public ::testing::Test {
protected:
    void TearDown() override {
        // Both filters stop first, because a pin refuses to disconnect while its filter is not
        // stopped.
        source_->Stop();
        sink_->Stop();
        // A sample still held keeps its allocator alive, and the object count below would not
        // reach zero.
        sink_->pin.release_kept();
        source_->stream->Disconnect();
        sink_->pin.Disconnect();
        // A filter holds its graph without a reference, so it must leave the graph before graph_
        // is released.
        source_->JoinFilterGraph(nullptr, nullptr);
        sink_->Release();
        source_->Release();
        graph_->Release();
        EXPECT_EQ(CBaseObject::ObjectsActive(), 0);
    }

    HRESULT connect() { return source_->stream->Connect(&sink_->pin, nullptr); }
    HRESULT run() {
        HRESULT hr = sink_->Run(0);
        // Only a failure keeps the source from starting; a success code such as S_FALSE from the
        // sink lets it run.
        return FAILED(hr) ? hr : source_->Run(0);
    }
    GUID connected_subtype() {
        AM_MEDIA_TYPE mt;
        EXPECT_EQ(sink_->pin.ConnectionMediaType(&mt), S_OK);
        GUID g = mt.subtype;
        // ConnectionMediaType fills in a copy whose format block belongs to the caller, so the
        // subtype is taken out before the copy is freed.
        FreeMediaType(mt);
        return g;
    }

    // Members are initialised in the order declared: hr_ comes before the constructors that get
    // its address, and source_ before the lambda that joins it to the graph.
    HRESULT hr_ = S_OK;
    template <class T> static T* held(T* object) {
        object->NonDelegatingAddRef();
        return object;
    }
    TestSource* source_ = held(new TestSource(&hr_));
    TestSink* sink_ = held(new TestSink(&hr_));
    EventGraph* graph_ = [this] {
        auto* g = new EventGraph;
        source_->JoinFilterGraph(g, u"source");
        return g;
    }();
};

TEST_F(Streaming, AgreementTriesTheInputsTypesThenTheOutputs) {
    ASSERT_EQ(connect(), S_OK);
    EXPECT_EQ(connected_subtype(), MEDIASUBTYPE_TestB); // the input offers B first
    EXPECT_EQ(connect(), VFW_E_ALREADY_CONNECTED);
    // Disconnect clears only the pin it is called on, so both ends need the call before the next
    // attempt.
    source_->stream->Disconnect();
    sink_->pin.Disconnect();

    sink_->pin.offered = {}; // the input offers nothing: the output's first type wins
    ASSERT_EQ(connect(), S_OK);
    EXPECT_EQ(connected_subtype(), MEDIASUBTYPE_TestA);
    source_->stream->Disconnect();
    sink_->pin.Disconnect();

    sink_->pin.accepted = {MEDIASUBTYPE_RGB24};
    EXPECT_EQ(connect(), VFW_E_NO_ACCEPTABLE_TYPES);
    EXPECT_FALSE(source_->stream->IsConnected());
    EXPECT_FALSE(sink_->pin.IsConnected());
}

TEST_F(Streaming, PinsAreActivatedBeforeTheStateChanges) {
    ASSERT_EQ(connect(), S_OK);
    ASSERT_EQ(sink_->Pause(), S_OK);
    // Pause activates the connected pins first and stores the new state afterwards, so a pin that
    // reads its filter's state during activation still sees it stopped.
    EXPECT_TRUE(sink_->pin.stopped_at_active);
    EXPECT_EQ(source_->stream->Disconnect(), S_OK); // the source is still stopped
    EXPECT_EQ(sink_->pin.Disconnect(), VFW_E_NOT_STOPPED);
}

TEST_F(Streaming, TheLoopEndsOnEndOfStreamErrorOrRefusal) {
    // Three good fills then S_FALSE give 3 samples and one end of stream. A failing second fill
    // gives 1 sample, the end of stream and an error event. A refusal at the second sample still
    // counts it as received, but sends no end of stream, because downstream has already declined
    // more data. A refuse_at of 0 refuses nothing.
    struct Case {
        const char* name;
        std::deque<HRESULT> fill;
        size_t refuse_at;
        int received, end_of_stream;
        bool error_event;
    } cases[] = {
        {"stream ends", {S_OK, S_OK, S_OK, S_FALSE}, 0, 3, 1, false},
        {"fill fails", {S_OK, E_OUTOFMEMORY}, 0, 1, 1, true},
        {"delivery refused", {}, 2, 2, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // No streaming thread runs here, as the previous round stopped both filters, so the shared
        // counters can be reset.
        sink_->pin.received = sink_->pin.end_of_stream = 0;
        graph_->events.clear();
        source_->stream->fill_results = c.fill;
        sink_->pin.refuse_at = c.refuse_at;
        // Stopping leaves the pins connected, so only the first round connects.
        if (!source_->stream->IsConnected()) {
            ASSERT_EQ(connect(), S_OK);
        }
        ASSERT_EQ(run(), S_OK);
        // Waits for at least the expected counts; the exact comparison after Stop then catches a
        // surplus sample.
        ASSERT_TRUE(sink_->pin.signal.wait([&] {
            return sink_->pin.received >= c.received && sink_->pin.end_of_stream >= c.end_of_stream;
        }));
        if (c.error_event) {
            // The source sends end of stream before it reports the error, so the wait above does
            // not cover the event.
            ASSERT_TRUE(graph_->signal.wait([&] { return !graph_->events.empty(); }));
        }
        // The stream has ended; Stop finds the thread waiting for a command.
        ASSERT_EQ(source_->Stop(), S_OK);
        ASSERT_EQ(sink_->Stop(), S_OK);
        EXPECT_EQ(sink_->pin.received, c.received);
        EXPECT_EQ(sink_->pin.end_of_stream, c.end_of_stream);
        if (c.error_event) {
            ASSERT_EQ(graph_->events.size(), 1u);
            EXPECT_EQ(graph_->events[0].code, EC_ERRORABORT);
            EXPECT_EQ(graph_->events[0].p1, LONG_PTR(E_OUTOFMEMORY));
        } else {
            EXPECT_TRUE(graph_->events.empty());
        }
    }
}

TEST_F(Streaming, StopReleasesASourceWaitingForABuffer) {
    sink_->pin.keep_samples = true; // the source's one buffer never comes back
    ASSERT_EQ(connect(), S_OK);
    ASSERT_EQ(run(), S_OK);
    ASSERT_TRUE(sink_->pin.signal.wait([&] { return sink_->pin.received == 1; }));
    // Stop decommits the allocator before it asks the thread to exit. That wakes the blocked wait
    // with a failure; in the other order Stop itself would hang.
    EXPECT_EQ(source_->Stop(), S_OK); // returns although the thread waits in GetDeliveryBuffer
    EXPECT_FALSE(source_->stream->ThreadExists());
    EXPECT_EQ(sink_->pin.received, 1);
}

TEST(Server, ClassObjectsComeFromTheTemplatesAndUnloadWaitsForObjects) {
    IClassFactory* factory = nullptr;
    EXPECT_EQ(DllGetClassObject(CLSID_TestSource, IID_IPin, reinterpret_cast<void**>(&factory)),
              E_NOINTERFACE);
    // Any GUID without a row in the table would do here.
    EXPECT_EQ(DllGetClassObject(MEDIASUBTYPE_TestA, IID_IClassFactory,
                                reinterpret_cast<void**>(&factory)),
              CLASS_E_CLASSNOTAVAILABLE);
    ASSERT_EQ(
        DllGetClassObject(CLSID_TestSource, IID_IClassFactory, reinterpret_cast<void**>(&factory)),
        S_OK);
    EXPECT_EQ(DllCanUnloadNow(), S_FALSE); // the factory is an object
    IBaseFilter* filter = nullptr;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IBaseFilter, reinterpret_cast<void**>(&filter)),
              S_OK);
    factory->Release();
    CLSID clsid;
    filter->GetClassID(&clsid);
    EXPECT_EQ(clsid, CLSID_TestSource);
    EXPECT_EQ(DllCanUnloadNow(), S_FALSE);
    filter->Release();
    // Needs every earlier object in the process gone as well, which the Streaming fixture checks
    // in its TearDown.
    EXPECT_EQ(DllCanUnloadNow(), S_OK);
}

} // namespace
