// Small filters for the base-class tests: a scripted source and a recording sink, and a graph
// stand-in that collects events.
#pragma once

#include <streams.h>

#include "velm/com/object.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <vector>

// {5D0C6C71-3A0B-4F6E-9E1B-2C4D6E8FA001} and ...A002: stand-in subtypes for agreement tests.
DEFINE_GUID(MEDIASUBTYPE_TestA, 0x5D0C6C71, 0x3A0B, 0x4F6E, 0x9E, 0x1B, 0x2C, 0x4D, 0x6E, 0x8F,
            0xA0, 0x01);
DEFINE_GUID(MEDIASUBTYPE_TestB, 0x5D0C6C71, 0x3A0B, 0x4F6E, 0x9E, 0x1B, 0x2C, 0x4D, 0x6E, 0x8F,
            0xA0, 0x02);
DEFINE_GUID(CLSID_TestSource, 0x5D0C6C71, 0x3A0B, 0x4F6E, 0x9E, 0x1B, 0x2C, 0x4D, 0x6E, 0x8F, 0xA0,
            0x03);

// Gives the type no format block, so two results differ in nothing but subtype, which is the one
// field the CheckMediaType methods below compare.
inline CMediaType test_type(const GUID& subtype) {
    CMediaType mt(&MEDIATYPE_Video);
    mt.SetSubtype(&subtype);
    mt.SetFormatType(&FORMAT_None);
    return mt;
}

// Waits on a condition others change; every wait is bounded so a fault fails the test.
class Signal {
public:
    // Runs f and notifies while lock_ is held, so a waiter sees the whole change or none of it. f
    // must not call change or wait on the same Signal, because the mutex is not recursive.
    template <class F> void change(F f) {
        std::lock_guard g(lock_);
        f();
        cv_.notify_all();
    }
    // Evaluates done under lock_ and again after each wake-up, so spurious wake-ups do no harm.
    // The result is false if done still fails after ten seconds, so callers have to check it.
    template <class P> bool wait(P done) {
        std::unique_lock g(lock_);
        return cv_.wait_for(g, std::chrono::seconds(10), done);
    }
    std::mutex lock_;

private:
    std::condition_variable cv_;
};

class TestSource;

// The base class's worker thread calls FillBuffer in a loop and delivers each sample; the members
// here script what it offers and how each fill ends.
class TestStream : public CSourceStream {
public:
    TestStream(HRESULT* phr, TestSource* filter);

    // The reverse of SinkPin::offered, while both pins take both subtypes, so the subtype a
    // connection settles on shows whose list was tried first.
    std::vector<GUID> offered{MEDIASUBTYPE_TestA, MEDIASUBTYPE_TestB};
    std::deque<HRESULT> fill_results; // popped per FillBuffer; S_OK once empty
    // Read when the pins connect, so a change after that has no effect until they reconnect. With
    // 1, a sink that holds its sample leaves the worker waiting for a buffer.
    long buffers = 1;

    HRESULT CheckMediaType(const CMediaType* pmt) override {
        for (const GUID& g : offered)
            if (*pmt->Subtype() == g)
                return S_OK;
        return E_FAIL;
    }
    // The sign is checked before the cast, which would turn -1 into a huge index. The end of the
    // list is a success code, so callers must compare with S_OK and not use SUCCEEDED.
    HRESULT GetMediaType(int i, CMediaType* pmt) override {
        if (i < 0)
            return E_INVALIDARG;
        if (size_t(i) >= offered.size())
            return VFW_S_NO_MORE_ITEMS;
        *pmt = test_type(offered[i]);
        return S_OK;
    }
    // Replaces the count and size the input pin may have asked for, and leaves alignment and
    // prefix as they came in.
    HRESULT DecideBufferSize(IMemAllocator* alloc, ALLOCATOR_PROPERTIES* props) override {
        props->cBuffers = buffers;
        props->cbBuffer = 64;
        ALLOCATOR_PROPERTIES actual;
        return alloc->SetProperties(props, &actual);
    }
    // Takes one scripted result per call. S_OK gets the sample delivered, S_FALSE ends the stream,
    // and a failure ends it with an error event: {S_OK, S_FALSE} yields one sample and then end of
    // stream.
    HRESULT FillBuffer(IMediaSample* sample) override {
        HRESULT hr = S_OK;
        {
            std::lock_guard g(lock_);
            if (!fill_results.empty()) {
                hr = fill_results.front();
                fill_results.pop_front();
            }
        }
        sample->SetActualDataLength(4);
        return hr;
    }

private:
    // Private, so outside code cannot take it: fill_results has to be filled before the worker
    // starts.
    std::mutex lock_;
};

class TestSource : public CSource {
public:
    // The stream's constructor registers it with this filter, and CSource deletes its pins on
    // destruction, so the stream member is a plain pointer that must not be deleted.
    explicit TestSource(HRESULT* phr) : CSource(u"TestSource", nullptr, CLSID_TestSource, phr) {
        stream = new TestStream(phr, this);
    }
    TestStream* stream;
};

// Defined down here because passing filter on as a CSource needs the complete TestSource.
inline TestStream::TestStream(HRESULT* phr, TestSource* filter)
    : CSourceStream(u"TestStream", phr, filter, u"Out") {}

class TestSink;

class SinkPin : public CBaseInputPin {
public:
    SinkPin(TestSink* filter, CCritSec* lock, HRESULT* phr);

    std::vector<GUID> offered{MEDIASUBTYPE_TestB, MEDIASUBTYPE_TestA};
    std::vector<GUID> accepted{MEDIASUBTYPE_TestA, MEDIASUBTYPE_TestB};
    size_t refuse_at = 0;      // Receive of sample n (1-based) answers S_FALSE; 0: never
    bool keep_samples = false; // hold every sample, so the source runs out of buffers
    bool stopped_at_active = false;

    // Guards received, end_of_stream and kept, which the source's thread changes while the test
    // waits on them.
    Signal signal;
    int received = 0;
    int end_of_stream = 0;
    std::vector<IMediaSample*> kept;

    HRESULT CheckMediaType(const CMediaType* pmt) override {
        for (const GUID& g : accepted)
            if (*pmt->Subtype() == g)
                return S_OK;
        return S_FALSE;
    }
    // A negative i becomes a huge size_t and ends the list like any index past the end.
    HRESULT GetMediaType(int i, CMediaType* pmt) override {
        if (size_t(i) >= offered.size())
            return VFW_S_NO_MORE_ITEMS;
        *pmt = test_type(offered[i]);
        return S_OK;
    }
    // CBaseFilter::Pause activates the pins before it changes the filter's state, and the flag
    // records whether that order holds.
    HRESULT Active() override {
        stopped_at_active = IsStopped();
        return S_OK;
    }
    STDMETHODIMP Receive(IMediaSample* sample) override {
        // The base refuses samples while the pin is flushing or the filter is stopped; those are
        // passed back uncounted.
        HRESULT hr = CBaseInputPin::Receive(sample);
        if (hr != S_OK)
            return hr;
        // The reference is taken before the pointer appears in kept, so whatever a waiter finds
        // there is already owned. Until it is released the allocator cannot reuse the buffer.
        if (keep_samples)
            sample->AddRef();
        signal.change([&] {
            ++received;
            if (keep_samples)
                kept.push_back(sample);
        });
        // Compares the count after this sample: with refuse_at 2 the first call answers S_OK and
        // the second S_FALSE, which tells the source to stop sending.
        return refuse_at && size_t(received) == refuse_at ? S_FALSE : S_OK;
    }
    // Just counts; no EC_COMPLETE goes to the graph, so a test that wants completion has to send
    // it itself.
    STDMETHODIMP EndOfStream() override {
        signal.change([&] { ++end_of_stream; });
        return S_OK;
    }
    // Reads kept without the lock, so call it once the source has stopped.
    void release_kept() {
        for (IMediaSample* s : kept)
            s->Release();
        kept.clear();
    }
};

class TestSink : public CBaseFilter {
public:
    explicit TestSink(HRESULT* phr)
        : CBaseFilter(u"TestSink", nullptr, &lock_, GUID_NULL, phr), pin(this, &lock_, phr) {}
    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int n) override { return n == 0 ? &pin : nullptr; }

    // Declared before pin, so the lock exists before the pin that uses it and outlives it.
    CCritSec lock_;
    SinkPin pin;
};

inline SinkPin::SinkPin(TestSink* filter, CCritSec* lock, HRESULT* phr)
    : CBaseInputPin(u"SinkPin", filter, lock, phr, u"In") {}

// Enough of a graph for filters to report events.
class EventGraph final : public velm::com::Object<IFilterGraph, IMediaEventSink> {
public:
    struct Event {
        long code;
        LONG_PTR p1, p2;
    };
    Signal signal;
    std::vector<Event> events;

    // Stores the parameters as they come, from whichever thread reports; wait on signal before
    // reading events.
    STDMETHODIMP Notify(long code, LONG_PTR p1, LONG_PTR p2) override {
        signal.change([&] { events.push_back({code, p1, p2}); });
        return S_OK;
    }
    STDMETHODIMP AddFilter(IBaseFilter*, LPCWSTR) override { return E_NOTIMPL; }
    STDMETHODIMP RemoveFilter(IBaseFilter*) override { return E_NOTIMPL; }
    STDMETHODIMP EnumFilters(IEnumFilters**) override { return E_NOTIMPL; }
    STDMETHODIMP FindFilterByName(LPCWSTR, IBaseFilter**) override { return E_NOTIMPL; }
    STDMETHODIMP ConnectDirect(IPin*, IPin*, const AM_MEDIA_TYPE*) override { return E_NOTIMPL; }
    STDMETHODIMP Reconnect(IPin*) override { return E_NOTIMPL; }
    STDMETHODIMP Disconnect(IPin*) override { return E_NOTIMPL; }
    STDMETHODIMP SetDefaultSyncSource() override { return E_NOTIMPL; }

private:
    // The two interface bases sit at different addresses and a void* cannot be adjusted later, so
    // each cast has to happen here.
    void* interface_of(REFIID riid) override {
        if (riid == IID_IFilterGraph)
            return static_cast<IFilterGraph*>(this);
        if (riid == IID_IMediaEventSink)
            return static_cast<IMediaEventSink*>(this);
        return nullptr;
    }
};
