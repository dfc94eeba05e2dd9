// The filter graph: membership, enumeration, connection, state changes and events.
#include "filters.h"
#include "velm/com/ptr.h"
#include "velm/dshow/test_api.h"

#include <control.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>

using velm::com::ComPtr;

// The base classes' module code expects these two symbols. The entry has no creation function, as
// make() builds the filters with new.
CFactoryTemplate g_Templates[] = {{u"Test source", &CLSID_TestSource, nullptr, nullptr, nullptr}};
int g_cTemplates = 1;

namespace {

// Has no lock, so the logged calls must come from one thread at a time. SetUp clears it for each
// test.
std::vector<std::string> g_log; // "name:Pause", in call order

// A filter that logs its state changes and can refuse one.
template <class Base> class Logged : public Base {
public:
    Logged(const char* name, HRESULT* phr) : Base(phr), name_(name) {}
    HRESULT fail_pause = S_OK;

    // Logs before deciding, so a refused attempt shows up too. A refusal skips Base::Pause and the
    // filter stays stopped.
    STDMETHODIMP Pause() override {
        g_log.push_back(name_ + ":Pause");
        return FAILED(fail_pause) ? fail_pause : Base::Pause();
    }
    STDMETHODIMP Stop() override {
        g_log.push_back(name_ + ":Stop");
        return Base::Stop();
    }

private:
    std::string name_;
};

class Graph : public ::testing::Test {
protected:
    void SetUp() override {
        CoInitialize(nullptr);
        g_log.clear();
        ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER,
                                   IID_IGraphBuilder, graph_.put_void()),
                  S_OK);
        graph_.query(IID_IMediaControl, &control_);
        graph_.query(IID_IMediaEventEx, &events_);
    }
    // The reversal switch is global and would leak into the next test. The graph may be gone
    // already, when the test released it together with control_. Removing the filters breaks their
    // connections before the references from make() are dropped, and the COM pointers go before
    // CoUninitialize.
    void TearDown() override {
        velm::dshow::test::set_reverse_unrelated_filters(false);
        if (graph_) {
            control_->Stop();
            for (auto* f : made_)
                graph_->RemoveFilter(f);
        }
        for (auto* f : made_)
            f->Release();
        events_.reset();
        control_.reset();
        graph_.reset();
        CoUninitialize();
    }

    // A new filter starts with a count of zero; the reference taken here is the one TearDown
    // releases. It keeps the filter usable after it has left the graph or the graph is gone.
    template <class T> T* make(const char* name) {
        HRESULT hr = S_OK;
        auto* f = new Logged<T>(name, &hr);
        f->NonDelegatingAddRef();
        made_.push_back(f);
        return f;
    }

    ComPtr<IGraphBuilder> graph_;
    ComPtr<IMediaControl> control_;
    ComPtr<IMediaEventEx> events_;
    std::vector<IBaseFilter*> made_;
};

TEST_F(Graph, NamesAreUniqueAndAFilterJoinsOneGraph) {
    auto* a = make<TestSink>("a");
    auto* b = make<TestSink>("b");
    EXPECT_EQ(graph_->AddFilter(a, u"Sink"), S_OK);
    // A taken name is no failure: the filter joins under the name with a number added, and the
    // success code tells the caller so.
    EXPECT_EQ(graph_->AddFilter(b, u"Sink"), VFW_S_DUPLICATE_NAME);
    FILTER_INFO info;
    b->QueryFilterInfo(&info);
    EXPECT_EQ(std::u16string(info.achName), u"Sink 0001");
    EXPECT_EQ(info.pGraph, static_cast<IFilterGraph*>(graph_.get()));
    // QueryFilterInfo hands out a counted graph pointer, which the caller has to release.
    info.pGraph->Release();
    // The filter is already a member, so a new name does not help.
    EXPECT_EQ(graph_->AddFilter(a, u"Again"), E_INVALIDARG);

    ComPtr<IBaseFilter> found;
    ASSERT_EQ(graph_->FindFilterByName(u"Sink 0001", found.put()), S_OK);
    EXPECT_EQ(found.get(), b);
    EXPECT_EQ(graph_->FindFilterByName(u"None", found.put()), VFW_E_NOT_FOUND);
}

TEST_F(Graph, RemovalDisconnectsAndPutsEnumeratorsOutOfSync) {
    auto* source = make<TestSource>("source");
    auto* sink = make<TestSink>("sink");
    graph_->AddFilter(source, u"Source");
    graph_->AddFilter(sink, u"Sink");
    ASSERT_EQ(graph_->ConnectDirect(source->stream, &sink->pin, nullptr), S_OK);

    ComPtr<IEnumFilters> filters;
    ASSERT_EQ(graph_->EnumFilters(filters.put()), S_OK);
    // One filter is read before the removal, so the enumerator is in the middle of its list when
    // the graph changes.
    IBaseFilter* got = nullptr;
    ASSERT_EQ(filters->Next(1, &got, nullptr), S_OK);
    got->Release();

    ASSERT_EQ(graph_->RemoveFilter(sink), S_OK);
    EXPECT_FALSE(source->stream->IsConnected());
    EXPECT_FALSE(sink->pin.IsConnected());
    EXPECT_EQ(filters->Next(1, &got, nullptr), VFW_E_ENUM_OUT_OF_SYNC);
    ASSERT_EQ(filters->Reset(), S_OK);
    ULONG n = 0;
    IBaseFilter* all[2] = {};
    // Two are asked for and the source alone is left: S_FALSE with a count of 1.
    EXPECT_EQ(filters->Next(2, all, &n), S_FALSE);
    EXPECT_EQ(n, 1u);
    all[0]->Release();
    EXPECT_EQ(graph_->RemoveFilter(sink), VFW_E_NOT_FOUND);
    EXPECT_EQ(graph_->ConnectDirect(source->stream, &sink->pin, nullptr), VFW_E_NOT_IN_GRAPH);
}

TEST_F(Graph, ReleasingTheGraphDisconnectsItsFilters) {
    auto* source = make<TestSource>("source");
    auto* sink = make<TestSink>("sink");
    graph_->AddFilter(source, u"Source");
    graph_->AddFilter(sink, u"Sink");
    ASSERT_EQ(graph_->ConnectDirect(source->stream, &sink->pin, nullptr), S_OK);
    ASSERT_EQ(control_->Run(), S_OK);

    // Each of the three pointers keeps the graph alive, so all must go before its destructor runs.
    // The filters live on through made_ and can still be examined.
    events_.reset();
    control_.reset();
    graph_.reset(); // connected pins held each other's filters, so both leaked
    EXPECT_FALSE(source->stream->IsConnected());
    EXPECT_FALSE(sink->pin.IsConnected());
    // Release also stops a running graph, and the source, being upstream, comes last.
    EXPECT_EQ(g_log.back(), "source:Stop");
}

TEST_F(Graph, StateChangesGoDownstreamFirstAndFailuresArePutBack) {
    auto* source = make<TestSource>("source");
    auto* sink = make<TestSink>("sink");
    auto* lone = make<TestSink>("lone");
    graph_->AddFilter(source, u"Source"); // added before its sink on purpose
    graph_->AddFilter(lone, u"Lone");
    graph_->AddFilter(sink, u"Sink");
    ASSERT_EQ(graph_->ConnectDirect(source->stream, &sink->pin, nullptr), S_OK);

    ASSERT_EQ(control_->Pause(), S_OK);
    ASSERT_EQ(control_->Stop(), S_OK);
    // The sink pauses before the source although it was added after it. The unconnected filter may
    // go anywhere, and the next part moves it with the switch.
    EXPECT_EQ(g_log, (std::vector<std::string>{"lone:Pause", "sink:Pause", "source:Pause",
                                               "lone:Stop", "sink:Stop", "source:Stop"}));

    g_log.clear();
    velm::dshow::test::set_reverse_unrelated_filters(true);
    // The cast holds because make() creates a Logged<T> and returns it as T.
    static_cast<Logged<TestSource>*>(source)->fail_pause = E_OUTOFMEMORY;
    // Run from the stopped state pauses the filters first, so the refused Pause is what it
    // returns.
    EXPECT_EQ(control_->Run(), E_OUTOFMEMORY);
    // Sink and lone had paused when the source refused, so those two are stopped again in reverse
    // order. The source never paused and gets no Stop.
    EXPECT_EQ(g_log, (std::vector<std::string>{"sink:Pause", "lone:Pause", "source:Pause",
                                               "lone:Stop", "sink:Stop"}));
    OAFilterState state;
    ASSERT_EQ(control_->GetState(0, &state), S_OK);
    EXPECT_EQ(state, State_Stopped);
    EXPECT_TRUE(sink->IsStopped());
}

TEST_F(Graph, EventsFromAnyThreadAndCompletionOnceEveryRendererCompleted) {
    auto* source = make<TestSource>("source");
    auto* sink = make<TestSink>("sink");
    graph_->AddFilter(source, u"Source");
    graph_->AddFilter(sink, u"Sink");
    ASSERT_EQ(graph_->Connect(source->stream, &sink->pin), S_OK);
    // The source has a single buffer. The sink keeps the first sample, so the worker waits for a
    // second buffer and no further sample arrives.
    sink->pin.keep_samples = true;

    long code = 0;
    EXPECT_EQ(events_->WaitForCompletion(0, &code), VFW_E_WRONG_STATE);
    ASSERT_EQ(control_->Run(), S_OK);
    LONG_PTR p1, p2;
    // With a timeout of 0 and an empty queue the call gives up at once.
    EXPECT_EQ(events_->GetEvent(&code, &p1, &p2, 0), E_ABORT);

    ComPtr<IMediaEventSink> sink_events;
    graph_.query(IID_IMediaEventSink, &sink_events);
    // join() makes sure the event is queued before the handle is checked with a zero timeout.
    std::thread([&] { sink_events->Notify(EC_DEVICE_LOST, 7, 1); }).join();
    OAEVENT handle;
    events_->GetEventHandle(&handle);
    EXPECT_EQ(WaitForSingleObject(reinterpret_cast<HANDLE>(handle), 0), WAIT_OBJECT_0);
    ASSERT_EQ(events_->GetEvent(&code, &p1, &p2, 1000), S_OK);
    EXPECT_EQ(code, EC_DEVICE_LOST);
    EXPECT_EQ(p1, 7);
    // The handle is signalled while events are queued, and reading the last one resets it. It
    // belongs to the graph and must not be closed here.
    EXPECT_EQ(WaitForSingleObject(reinterpret_cast<HANDLE>(handle), 0), WAIT_TIMEOUT);

    // The graph counts completions against its renderers; with one sink, a single EC_COMPLETE is
    // enough.
    sink->NotifyEvent(EC_COMPLETE, S_OK, 0); // the one renderer
    ASSERT_EQ(events_->WaitForCompletion(1000, &code), S_OK);
    EXPECT_EQ(code, EC_COMPLETE);
    // Waiting for completion does not take the event off the queue, so it can still be read here.
    ASSERT_EQ(events_->GetEvent(&code, &p1, &p2, 1000), S_OK);
    EXPECT_EQ(code, EC_COMPLETE);
    EXPECT_EQ(events_->FreeEventParams(code, p1, p2), S_OK);
    ASSERT_EQ(control_->Stop(), S_OK); // releases the source waiting for a buffer
    // Only after Stop, since release_kept reads the list without a lock.
    sink->pin.release_kept();
}

} // namespace
