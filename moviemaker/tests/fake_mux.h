// An AVI Mux stand-in that tests register under the multiplexer's class: two inputs that record
// each sample's start time and discontinuity flag and can hold a source's pin, and an output the
// File Writer accepts (it writes nothing) or refuses.
#pragma once

#include "velm/com/object.h"

#include <streams.h>

#include <condition_variable>
#include <mutex>
#include <ostream>
#include <vector>

namespace moviemaker_test {

// While closed, a pin that asks for the buffer of a sample of the inputs' allocator waits: it
// has taken its frame-ready signal and not copied the frame yet.
class BufferGate {
public:
    void close();
    void open();
    void pass(); // waits while closed

private:
    std::mutex mutex_;
    std::condition_variable opened_;
    bool closed_ = false;
};

struct Stamp {
    REFERENCE_TIME start = -1;
    bool discontinuity = false;
    bool operator==(const Stamp&) const = default;
};

inline void PrintTo(const Stamp& s, std::ostream* os) {
    *os << s.start << (s.discontinuity ? " (discontinuity)" : "");
}

class FakeMux;

class StampInput : public CBaseInputPin {
public:
    StampInput(FakeMux* mux, CCritSec* lock, HRESULT* phr, LPCWSTR name);
    HRESULT CheckMediaType(const CMediaType*) override { return S_OK; }
    STDMETHODIMP Receive(IMediaSample* sample) override;
    // A memory allocator whose samples pass the mux's gate.
    STDMETHODIMP GetAllocator(IMemAllocator** allocator) override;

    std::mutex mutex;
    std::vector<Stamp> stamps;
    GUID major = GUID_NULL;

private:
    FakeMux* mux_;
};

// Connects as the multiplexer's output does (to the writer's IStream), and never writes; or
// offers only video, which no file writer takes.
class StreamOutput : public CBasePin {
public:
    StreamOutput(FakeMux* mux, CCritSec* lock, HRESULT* phr, bool refused);
    HRESULT CheckMediaType(const CMediaType* pmt) override {
        return *pmt->Type() == major_ ? S_OK : S_FALSE;
    }
    HRESULT GetMediaType(int position, CMediaType* pmt) override;
    STDMETHODIMP BeginFlush() override { return S_OK; }
    STDMETHODIMP EndFlush() override { return S_OK; }

private:
    GUID major_;
};

class FakeMux : public CBaseFilter {
public:
    FakeMux(HRESULT* phr, bool refusedOutput);
    int GetPinCount() override { return 3; }
    CBasePin* GetPin(int n) override;

    // The stamps of the input that received the major type.
    std::vector<Stamp> stamps(REFGUID major);

    BufferGate gate;
    static FakeMux* last; // the one made last, kept alive by its graph

private:
    CCritSec lock_;
    StampInput first_, second_;
    StreamOutput out_;
};

// Registers the stand-in for CLSID_AviDest while it lives; with `refusedOutput`, its output
// offers nothing a file writer takes.
class FakeMuxRegistration {
public:
    explicit FakeMuxRegistration(bool refusedOutput = false);
    ~FakeMuxRegistration();

private:
    DWORD cookie_ = 0;
};

} // namespace moviemaker_test
