/*
 * Puts a three-pin filter in the AVI multiplexer's place and can hold a source at the moment it
 * asks for a sample's memory. The registration installs a class factory, which creates the FakeMux
 * and leaves it in FakeMux::last for the test. Its inputs offer a GatedAllocator that wraps each
 * buffer in a GatedSample, whose GetPointer waits on the mux's single BufferGate. Delivered
 * samples end in StampInput::Receive, which records them under the input's mutex, since streaming
 * threads write what the test thread reads. Allocators and samples hold a plain pointer to the
 * gate, so the mux must outlive their use.
 */
#include "fake_mux.h"

#include "velm/com/ptr.h"

namespace moviemaker_test {

FakeMux* FakeMux::last = nullptr;

void BufferGate::close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
}

void BufferGate::open() {
    {
        std::lock_guard lock(mutex_);
        closed_ = false;
    }
    // Notified after the lock is gone, so a woken thread can take the mutex at once. Both inputs
    // share the gate, hence all waiters are woken.
    opened_.notify_all();
}

void BufferGate::pass() {
    std::unique_lock lock(mutex_);
    // The condition is tested before and after each wait: an open gate costs no wait, and a thread
    // woken after the gate was closed again goes on waiting.
    opened_.wait(lock, [this] { return !closed_; });
}

namespace {

// A sample of the inner allocator whose buffer is found through the gate.
class GatedSample final : public velm::com::Object<IMediaSample> {
public:
    // Takes over the reference that GetBuffer received on inner; the destructor gives it up.
    GatedSample(IMediaSample* inner, BufferGate* gate) : inner_(inner), gate_(gate) {}

    STDMETHODIMP GetPointer(BYTE** buffer) override {
        gate_->pass();
        return inner_->GetPointer(buffer);
    }
    STDMETHODIMP_(long) GetSize() override { return inner_->GetSize(); }
    STDMETHODIMP GetTime(REFERENCE_TIME* start, REFERENCE_TIME* stop) override {
        return inner_->GetTime(start, stop);
    }
    STDMETHODIMP SetTime(REFERENCE_TIME* start, REFERENCE_TIME* stop) override {
        return inner_->SetTime(start, stop);
    }
    STDMETHODIMP IsSyncPoint() override { return inner_->IsSyncPoint(); }
    STDMETHODIMP SetSyncPoint(BOOL on) override { return inner_->SetSyncPoint(on); }
    STDMETHODIMP IsPreroll() override { return inner_->IsPreroll(); }
    STDMETHODIMP SetPreroll(BOOL on) override { return inner_->SetPreroll(on); }
    STDMETHODIMP_(long) GetActualDataLength() override { return inner_->GetActualDataLength(); }
    STDMETHODIMP SetActualDataLength(long length) override {
        return inner_->SetActualDataLength(length);
    }
    STDMETHODIMP GetMediaType(AM_MEDIA_TYPE** type) override { return inner_->GetMediaType(type); }
    STDMETHODIMP SetMediaType(AM_MEDIA_TYPE* type) override { return inner_->SetMediaType(type); }
    STDMETHODIMP IsDiscontinuity() override { return inner_->IsDiscontinuity(); }
    STDMETHODIMP SetDiscontinuity(BOOL on) override { return inner_->SetDiscontinuity(on); }
    STDMETHODIMP GetMediaTime(LONGLONG* start, LONGLONG* stop) override {
        return inner_->GetMediaTime(start, stop);
    }
    STDMETHODIMP SetMediaTime(LONGLONG* start, LONGLONG* stop) override {
        return inner_->SetMediaTime(start, stop);
    }

private:
    // Dropping the last reference to the inner sample puts its buffer back in the memory
    // allocator, where a blocked GetBuffer can pick it up.
    ~GatedSample() override { inner_->Release(); }
    // IMediaSample2 is not offered, so CBaseInputPin::Receive reads the properties through the
    // separate methods above.
    void* interface_of(REFIID riid) override {
        return riid == IID_IMediaSample ? static_cast<IMediaSample*>(this) : nullptr;
    }

    IMediaSample* inner_;
    BufferGate* gate_;
};

class GatedAllocator final : public velm::com::Object<IMemAllocator> {
public:
    explicit GatedAllocator(BufferGate* gate) : gate_(gate) {
        HRESULT hr = S_OK;
        auto* memory = new CMemAllocator(u"gated", nullptr, &hr);
        // A base-class object starts with a count of zero, so it needs this first reference before
        // the pointer takes it.
        memory->NonDelegatingAddRef();
        inner_ = velm::com::ComPtr<IMemAllocator>(memory);
    }

    STDMETHODIMP SetProperties(ALLOCATOR_PROPERTIES* request,
                               ALLOCATOR_PROPERTIES* actual) override {
        return inner_->SetProperties(request, actual);
    }
    STDMETHODIMP GetProperties(ALLOCATOR_PROPERTIES* props) override {
        return inner_->GetProperties(props);
    }
    STDMETHODIMP Commit() override { return inner_->Commit(); }
    STDMETHODIMP Decommit() override { return inner_->Decommit(); }
    STDMETHODIMP GetBuffer(IMediaSample** sample, REFERENCE_TIME* start, REFERENCE_TIME* stop,
                           DWORD flags) override {
        IMediaSample* inner = nullptr;
        // The gate is not consulted here: a source gets its sample even while the gate is closed
        // and stops only at GetPointer. A failure, such as that of a decommitted allocator, goes
        // back unchanged and no wrapper is made.
        HRESULT hr = inner_->GetBuffer(&inner, start, stop, flags);
        if (FAILED(hr))
            return hr;
        *sample = new GatedSample(inner, gate_);
        return S_OK;
    }
    // Nothing to do: the inner sample returns to its own allocator when the wrapper is destroyed.
    STDMETHODIMP ReleaseBuffer(IMediaSample*) override { return S_OK; }

private:
    void* interface_of(REFIID riid) override {
        return riid == IID_IMemAllocator ? static_cast<IMemAllocator*>(this) : nullptr;
    }

    velm::com::ComPtr<IMemAllocator> inner_;
    BufferGate* gate_;
};

} // namespace

StampInput::StampInput(FakeMux* mux, CCritSec* lock, HRESULT* phr, LPCWSTR name)
    : CBaseInputPin(u"stamps", mux, lock, phr, name), mux_(mux) {}

// Each call makes a new allocator. The gate only affects a source that agrees to use it rather
// than one of its own.
STDMETHODIMP StampInput::GetAllocator(IMemAllocator** allocator) {
    if (!allocator)
        return E_POINTER;
    *allocator = new GatedAllocator(&mux_->gate);
    return S_OK;
}

STDMETHODIMP StampInput::Receive(IMediaSample* sample) {
    HRESULT hr = CBaseInputPin::Receive(sample);
    // Compared with S_OK because the base class answers S_FALSE during a flush, which SUCCEEDED
    // would let through; such a sample is not recorded.
    if (hr != S_OK)
        return hr;
    Stamp stamp;
    REFERENCE_TIME stop = 0;
    // The result is not checked: a sample without a time keeps the initial start of -1.
    sample->GetTime(&stamp.start, &stop);
    // S_FALSE means no here and is also a success code, so only S_OK counts.
    stamp.discontinuity = sample->IsDiscontinuity() == S_OK;
    std::lock_guard lock(mutex);
    major = *CurrentMediaType().Type();
    stamps.push_back(stamp);
    return S_OK;
}

StreamOutput::StreamOutput(FakeMux* mux, CCritSec* lock, HRESULT* phr, bool refused)
    : CBasePin(u"stream", mux, lock, phr, u"AVI Out", PINDIR_OUTPUT),
      major_(refused ? MEDIATYPE_Video : MEDIATYPE_Stream) {}

HRESULT StreamOutput::GetMediaType(int position, CMediaType* pmt) {
    // One type is offered, at position 0; the next position ends the enumeration.
    if (position > 0)
        return VFW_S_NO_MORE_ITEMS;
    pmt->InitMediaType();
    pmt->SetType(&major_);
    pmt->SetSubtype(&MEDIASUBTYPE_Avi);
    return S_OK;
}

FakeMux::FakeMux(HRESULT* phr, bool refusedOutput)
    : CBaseFilter(u"fake mux", nullptr, &lock_, CLSID_AviDest, phr),
      first_(this, &lock_, phr, u"Input 01"), second_(this, &lock_, phr, u"Input 02"),
      out_(this, &lock_, phr, refusedOutput) {}

CBasePin* FakeMux::GetPin(int n) {
    CBasePin* pins[] = {&first_, &second_, &out_};
    return n >= 0 && n < 3 ? pins[n] : nullptr;
}

// Returns a copy made under the input's lock. An input's major stays GUID_NULL until its first
// sample, so an idle one does not match a real type. If both inputs received the type, the first
// wins; if neither did, the list is empty.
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
    explicit MuxFactory(bool refusedOutput) : refusedOutput_(refusedOutput) {}
    STDMETHODIMP CreateInstance(IUnknown*, REFIID riid, void** ppv) override {
        HRESULT hr = S_OK;
        auto* mux = new FakeMux(&hr, refusedOutput_);
        // Holds the new filter during the query. On success the count goes 1, 2, 1 and the caller
        // owns the rest; on failure the release destroys the filter.
        mux->NonDelegatingAddRef();
        hr = mux->NonDelegatingQueryInterface(riid, ppv);
        mux->NonDelegatingRelease();
        // Set only on success, since a failed query has already destroyed mux. It adds no
        // reference.
        if (SUCCEEDED(hr))
            FakeMux::last = mux;
        return hr;
    }
    STDMETHODIMP LockServer(BOOL) override { return S_OK; }

private:
    void* interface_of(REFIID riid) override {
        return riid == IID_IClassFactory ? static_cast<IClassFactory*>(this) : nullptr;
    }

    bool refusedOutput_;
};

} // namespace

FakeMuxRegistration::FakeMuxRegistration(bool refusedOutput) {
    velm::com::ComPtr<MuxFactory> factory(new MuxFactory(refusedOutput));
    // COM keeps its own reference to the factory until the cookie is revoked, so the local pointer
    // may go. Multiple use lets one registration serve several creations.
    CoRegisterClassObject(CLSID_AviDest, factory.get(), CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE,
                          &cookie_);
}

FakeMuxRegistration::~FakeMuxRegistration() {
    // Revoked before last is cleared, so no later creation through this registration can set it
    // again.
    CoRevokeClassObject(cookie_);
    FakeMux::last = nullptr;
}

} // namespace moviemaker_test
