#include "fake_mux.h"

#include "velm/com/ptr.h"

namespace moviemaker_test {

FakeMux* FakeMux::last = nullptr;

StampInput::StampInput(FakeMux* mux, CCritSec* lock, HRESULT* phr, LPCWSTR name)
    : CBaseInputPin(u"stamps", mux, lock, phr, name) {}

STDMETHODIMP StampInput::Receive(IMediaSample* sample) {
    HRESULT hr = CBaseInputPin::Receive(sample);
    if (hr != S_OK)
        return hr;
    Stamp stamp;
    REFERENCE_TIME stop = 0;
    sample->GetTime(&stamp.start, &stop);
    stamp.discontinuity = sample->IsDiscontinuity() == S_OK;
    std::lock_guard lock(mutex);
    major = *CurrentMediaType().Type();
    stamps.push_back(stamp);
    return S_OK;
}

StreamOutput::StreamOutput(FakeMux* mux, CCritSec* lock, HRESULT* phr)
    : CBasePin(u"stream", mux, lock, phr, u"AVI Out", PINDIR_OUTPUT) {}

HRESULT StreamOutput::GetMediaType(int position, CMediaType* pmt) {
    if (position > 0)
        return VFW_S_NO_MORE_ITEMS;
    pmt->InitMediaType();
    pmt->SetType(&MEDIATYPE_Stream);
    pmt->SetSubtype(&MEDIASUBTYPE_Avi);
    return S_OK;
}

FakeMux::FakeMux(HRESULT* phr)
    : CBaseFilter(u"fake mux", nullptr, &lock_, CLSID_AviDest, phr),
      first_(this, &lock_, phr, u"Input 01"), second_(this, &lock_, phr, u"Input 02"),
      out_(this, &lock_, phr) {}

CBasePin* FakeMux::GetPin(int n) {
    CBasePin* pins[] = {&first_, &second_, &out_};
    return n >= 0 && n < 3 ? pins[n] : nullptr;
}

std::vector<Stamp> FakeMux::stamps(REFGUID major) {
    for (StampInput* in : {&first_, &second_}) {
        std::lock_guard lock(in->mutex);
        if (in->major == major)
            return in->stamps;
    }
    return {};
}

namespace {

class MuxFactory final : public velm::com::Object<IClassFactory> {
public:
    STDMETHODIMP CreateInstance(IUnknown*, REFIID riid, void** ppv) override {
        HRESULT hr = S_OK;
        auto* mux = new FakeMux(&hr);
        mux->NonDelegatingAddRef();
        hr = mux->NonDelegatingQueryInterface(riid, ppv);
        mux->NonDelegatingRelease();
        if (SUCCEEDED(hr))
            FakeMux::last = mux;
        return hr;
    }
    STDMETHODIMP LockServer(BOOL) override { return S_OK; }

private:
    void* interface_of(REFIID riid) override {
        return riid == IID_IClassFactory ? static_cast<IClassFactory*>(this) : nullptr;
    }
};

} // namespace

FakeMuxRegistration::FakeMuxRegistration() {
    velm::com::ComPtr<MuxFactory> factory(new MuxFactory);
    CoRegisterClassObject(CLSID_AviDest, factory.get(), CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE,
                          &cookie_);
}

FakeMuxRegistration::~FakeMuxRegistration() {
    CoRevokeClassObject(cookie_);
    FakeMux::last = nullptr;
}

} // namespace moviemaker_test
