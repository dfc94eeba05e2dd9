// Filters that carry real media for the transform, converter and compressor tests: a source
// the test pushes samples through on its own thread, and a sink that records what arrives.
#pragma once

#include "velm/com/ptr.h"

#include <control.h>
#include <streams.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <functional>
#include <vector>

class PushSource;

class PushPin : public CBaseOutputPin {
public:
    PushPin(CBaseFilter* filter, CCritSec* lock, HRESULT* phr)
        : CBaseOutputPin(u"Push pin", filter, lock, phr, u"Out") {}

    std::vector<CMediaType> types; // offered in order; the only ones taken
    // Read at connection time, so set it before connecting; push can carry no more bytes than this
    // in a sample.
    long buffer_size = 1 << 16;

    // Compares the whole type, format block included, so the same subtype with another frame size
    // is refused.
    HRESULT CheckMediaType(const CMediaType* pmt) override {
        for (const CMediaType& t : types)
            if (t == *pmt)
                return S_OK;
        return S_FALSE;
    }
    HRESULT GetMediaType(int i, CMediaType* pmt) override {
        if (i < 0)
            return E_INVALIDARG;
        if (size_t(i) >= types.size())
            return VFW_S_NO_MORE_ITEMS;
        *pmt = types[size_t(i)];
        return S_OK;
    }
    // With two buffers, a downstream filter can hold on to one sample and the next push still gets
    // a buffer. If both are held, push blocks.
    HRESULT DecideBufferSize(IMemAllocator* alloc, ALLOCATOR_PROPERTIES* props) override {
        props->cBuffers = 2;
        props->cbBuffer = buffer_size;
        ALLOCATOR_PROPERTIES actual;
        return alloc->SetProperties(props, &actual);
    }

    // One sample with the bytes; times only when start >= 0.
    HRESULT push(const void* data, size_t size, REFERENCE_TIME start, REFERENCE_TIME stop,
                 bool sync = true) {
        IMediaSample* sample = nullptr;
        // Waits for a free buffer, and fails while the allocator is not committed, so pause or run
        // the graph before pushing.
        HRESULT hr = GetDeliveryBuffer(&sample, nullptr, nullptr, 0);
        if (FAILED(hr))
            return hr;
        BYTE* p = nullptr;
        sample->GetPointer(&p);
        // size is not checked against the buffer; the caller must keep it within buffer_size.
        std::memcpy(p, data, size);
        sample->SetActualDataLength(long(size));
        if (start >= 0)
            sample->SetTime(&start, &stop);
        sample->SetSyncPoint(sync);
        // Runs the next pin's Receive on this thread, and its answer becomes push's result. The
        // reference is dropped whatever that answer is; a filter that wants the sample longer
        // takes its own.
        hr = Deliver(sample);
        sample->Release();
        return hr;
    }
};

class PushSource : public CBaseFilter {
public:
    explicit PushSource(HRESULT* phr)
        : CBaseFilter(u"PushSource", nullptr, &lock_, GUID_NULL, phr), pin(this, &lock_, phr) {}
    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int n) override { return n == 0 ? &pin : nullptr; }

    // Declared before pin, so the lock is constructed first and destroyed last.
    CCritSec lock_;
    PushPin pin;
};

// A copy of one sample's contents, which stays valid after the buffer has gone back to its
// allocator. Times of -1 mean that the sample carried none.
struct Received {
    std::vector<BYTE> data;
    REFERENCE_TIME start = -1, stop = -1;
    bool sync = false;
    bool discontinuity = false;
};

class RecordingPin : public CBaseInputPin {
public:
    RecordingPin(CBaseFilter* filter, CCritSec* lock, HRESULT* phr)
        : CBaseInputPin(u"Recording pin", filter, lock, phr, u"In") {}

    // Asked for each type tried, so set it before connecting.
    std::function<bool(const CMediaType&)> accept = [](const CMediaType&) { return true; };
    // While empty, this pin proposes nothing and the connection depends on the types the other
    // side offers. Entries are not checked against accept here.
    std::vector<CMediaType> offered;
    std::vector<Received> samples;
    int end_of_stream = 0;
    int begin_flush = 0;
    int end_flush = 0;

    HRESULT CheckMediaType(const CMediaType* pmt) override { return accept(*pmt) ? S_OK : S_FALSE; }
    HRESULT GetMediaType(int i, CMediaType* pmt) override {
        if (size_t(i) >= offered.size())
            return VFW_S_NO_MORE_ITEMS;
        *pmt = offered[size_t(i)];
        return S_OK;
    }
    STDMETHODIMP Receive(IMediaSample* sample) override {
        // The base refuses samples while flushing or stopped; those are returned without being
        // recorded.
        HRESULT hr = CBaseInputPin::Receive(sample);
        if (hr != S_OK)
            return hr;
        Received r;
        BYTE* p = nullptr;
        sample->GetPointer(&p);
        r.data.assign(p, p + sample->GetActualDataLength());
        // On failure both times go back to -1, whatever GetTime left in them.
        if (FAILED(sample->GetTime(&r.start, &r.stop)))
            r.start = r.stop = -1;
        // IsSyncPoint and IsDiscontinuity answer S_FALSE for no, which is a success code, hence
        // the comparison with S_OK.
        r.sync = sample->IsSyncPoint() == S_OK;
        r.discontinuity = sample->IsDiscontinuity() == S_OK;
        samples.push_back(std::move(r));
        return S_OK;
    }
    // Counts without calling the base and sends no EC_COMPLETE, so a graph with this sink reports
    // no completion by itself.
    STDMETHODIMP EndOfStream() override {
        ++end_of_stream;
        return S_OK;
    }
    // The counter goes up before the base call, so it counts attempts. The base must still run, as
    // it sets the flushing state that makes Receive refuse samples; EndFlush clears it.
    STDMETHODIMP BeginFlush() override {
        ++begin_flush;
        return CBaseInputPin::BeginFlush();
    }
    STDMETHODIMP EndFlush() override {
        ++end_flush;
        return CBaseInputPin::EndFlush();
    }
};

class RecordingSink : public CBaseFilter {
public:
    explicit RecordingSink(HRESULT* phr)
        : CBaseFilter(u"RecordingSink", nullptr, &lock_, GUID_NULL, phr), pin(this, &lock_, phr) {}
    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int n) override { return n == 0 ? &pin : nullptr; }

    CCritSec lock_;
    RecordingPin pin;
};

// Made with one reference held by the returned pointer's owner.
template <class T> T* make_filter() {
    HRESULT hr = S_OK;
    auto* f = new T(&hr);
    f->NonDelegatingAddRef();
    return f;
}

// A filter graph a test fills; TearDown stops it and takes every filter out again, so that no
// connection keeps a filter alive.
class MediaGraph : public ::testing::Test {
protected:
    void SetUp() override {
        CoInitialize(nullptr);
        ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER,
                                   IID_IGraphBuilder, graph_.put_void()),
                  S_OK);
        graph_.query(IID_IMediaControl, &control_);
    }
    void TearDown() override {
        control_->Stop();
        velm::com::ComPtr<IEnumFilters> filters;
        graph_->EnumFilters(filters.put());
        // Each removal puts the enumerator out of sync, so it is reset every round and takes the
        // first remaining member until none is left. This also catches filters that Connect added.
        for (IBaseFilter* f = nullptr; filters->Next(1, &f, nullptr) == S_OK; filters->Reset()) {
            graph_->RemoveFilter(f);
            f->Release();
        }
        // The filters lose their last references here, after leaving the graph and while COM is
        // still initialized.
        held_.clear();
        control_.reset();
        graph_.reset();
        CoUninitialize();
    }

    // The returned pointer is not counted: held_ owns the filter, so use it no later than
    // TearDown.
    template <class T> T* add(LPCWSTR name) {
        T* filter = make_filter<T>();
        held_.emplace_back(static_cast<IBaseFilter*>(filter));
        graph_->AddFilter(filter, name);
        return filter;
    }
    // For a filter that exists already; held_ gets an entry of its own, so it lives at least until
    // TearDown.
    void add(IBaseFilter* filter, LPCWSTR name) {
        held_.push_back(velm::com::ComPtr<IBaseFilter>::share(filter));
        graph_->AddFilter(filter, name);
    }

    // Names in the graph's own enumeration order, including those of filters the graph added by
    // itself.
    std::vector<std::u16string> members() {
        std::vector<std::u16string> names;
        velm::com::ComPtr<IEnumFilters> filters;
        graph_->EnumFilters(filters.put());
        // The release sits in the loop step, so f stays valid for the whole body. The graph
        // pointer from QueryFilterInfo is a second counted reference; it cannot be null for a
        // member.
        for (IBaseFilter* f = nullptr; filters->Next(1, &f, nullptr) == S_OK; f->Release()) {
            FILTER_INFO info;
            f->QueryFilterInfo(&info);
            info.pGraph->Release();
            names.push_back(info.achName);
        }
        return names;
    }

    velm::com::ComPtr<IGraphBuilder> graph_;
    velm::com::ComPtr<IMediaControl> control_;
    std::vector<velm::com::ComPtr<IBaseFilter>> held_;
};
