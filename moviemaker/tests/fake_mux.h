// An AVI Mux stand-in that tests register under the multiplexer's class: two inputs that record
// each sample's start time and discontinuity flag, and an output the File Writer accepts (it
// writes nothing).
#pragma once

#include "velm/com/object.h"

#include <streams.h>

#include <mutex>
#include <vector>

namespace moviemaker_test {

struct Stamp {
    REFERENCE_TIME start = -1;
    bool discontinuity = false;
    bool operator==(const Stamp&) const = default;
};

class FakeMux;

class StampInput : public CBaseInputPin {
public:
    StampInput(FakeMux* mux, CCritSec* lock, HRESULT* phr, LPCWSTR name);
    HRESULT CheckMediaType(const CMediaType*) override { return S_OK; }
    STDMETHODIMP Receive(IMediaSample* sample) override;

    std::mutex mutex;
    std::vector<Stamp> stamps;
    GUID major = GUID_NULL;
};

// Connects as the multiplexer's output does (to the writer's IStream), and never writes.
class StreamOutput : public CBasePin {
public:
    StreamOutput(FakeMux* mux, CCritSec* lock, HRESULT* phr);
    HRESULT CheckMediaType(const CMediaType* pmt) override {
        return *pmt->Type() == MEDIATYPE_Stream ? S_OK : S_FALSE;
    }
    HRESULT GetMediaType(int position, CMediaType* pmt) override;
    STDMETHODIMP BeginFlush() override { return S_OK; }
    STDMETHODIMP EndFlush() override { return S_OK; }
};

class FakeMux : public CBaseFilter {
public:
    explicit FakeMux(HRESULT* phr);
    int GetPinCount() override { return 3; }
    CBasePin* GetPin(int n) override;

    // The stamps of the input that received the major type.
    std::vector<Stamp> stamps(REFGUID major);

    static FakeMux* last; // the one made last, kept alive by `made`

private:
    CCritSec lock_;
    StampInput first_, second_;
    StreamOutput out_;
};

// Registers the stand-in for CLSID_AviDest while it lives.
class FakeMuxRegistration {
public:
    FakeMuxRegistration();
    ~FakeMuxRegistration();

private:
    DWORD cookie_ = 0;
};

} // namespace moviemaker_test
