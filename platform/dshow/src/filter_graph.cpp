// The graph's filters and their connections.
#include "filter_graph.h"
#include "colour_converter.h"

#include <algorithm>
#include <cstdio>

namespace velm::dshow {

// Walks the graph's filters as they were when it was made; out of sync once they change.
class FilterEnumerator final : public velm::com::Object<IEnumFilters> {
public:
    // The strong reference keeps the graph, and with it the lock and version read by later calls,
    // alive as long as the enumerator.
    FilterEnumerator(FilterGraph* graph, size_t position)
        : graph_(ComPtr<FilterGraph>::share(graph)), position_(position) {
        // List and version are taken under one lock, so both describe the same moment.
        std::lock_guard guard(graph->lock_);
        version_ = graph->version_;
        for (const auto& m : graph->members_)
            filters_.push_back(m.filter);
    }

    // Hands out up to count filters and moves on by as many. With three filters and position_ at
    // 2, Next(2) gives one filter, sets fetched to 1 and returns S_FALSE. fetched may be null only
    // when count is at most 1, because S_OK or S_FALSE then tells the caller enough.
    STDMETHODIMP Next(ULONG count, IBaseFilter** out, ULONG* fetched) override {
        if (!out || (count > 1 && !fetched))
            return E_POINTER;
        if (fetched)
            *fetched = 0;
        if (out_of_sync())
            return VFW_E_ENUM_OUT_OF_SYNC;
        ULONG n = 0;
        for (; n < count && position_ < filters_.size(); ++n, ++position_) {
            out[n] = filters_[position_].get();
            // The caller owns a reference to every filter it gets and must release it.
            out[n]->AddRef();
        }
        if (fetched)
            *fetched = n;
        return n == count ? S_OK : S_FALSE;
    }
    // Stops at the end of the list. With three filters and position_ at 1, Skip(5) finds two left,
    // moves to 3 and returns S_FALSE.
    STDMETHODIMP Skip(ULONG count) override {
        if (out_of_sync())
            return VFW_E_ENUM_OUT_OF_SYNC;
        const size_t left = filters_.size() - position_;
        position_ += std::min<size_t>(count, left);
        return count <= left ? S_OK : S_FALSE;
    }
    // The way back into sync after a change. A temporary enumerator takes the locked snapshot, and
    // the swap leaves the old references with it to be released.
    STDMETHODIMP Reset() override {
        FilterEnumerator fresh(graph_.get(), 0);
        std::swap(filters_, fresh.filters_);
        version_ = fresh.version_;
        position_ = 0;
        return S_OK;
    }
    STDMETHODIMP Clone(IEnumFilters** out) override {
        if (!out)
            return E_POINTER;
        // position_ counts into the old list, so it means nothing for the new snapshot the clone
        // takes once the graph has changed.
        if (out_of_sync())
            return VFW_E_ENUM_OUT_OF_SYNC;
        *out = new FilterEnumerator(graph_.get(), position_);
        return S_OK;
    }

private:
    void* interface_of(REFIID riid) override {
        return riid == IID_IEnumFilters ? static_cast<IEnumFilters*>(this) : nullptr;
    }
    bool out_of_sync() {
        std::lock_guard guard(graph_->lock_);
        return version_ != graph_->version_;
    }

    ComPtr<FilterGraph> graph_;
    std::vector<ComPtr<IBaseFilter>> filters_;
    size_t position_;
    LONG version_ = 0;
};

namespace {

// QueryPinInfo returns the filter with a reference added, which the ComPtr takes over. A pin that
// fails the query has no owner, so contains() turns it down later.
ComPtr<IBaseFilter> owner_of(IPin* pin) {
    PIN_INFO info{};
    if (FAILED(pin->QueryPinInfo(&info)))
        return {};
    return ComPtr<IBaseFilter>(info.pFilter);
}

PIN_DIRECTION direction_of(IPin* pin) {
    // A pin that fails to tell its direction counts as an input.
    PIN_DIRECTION dir = PINDIR_INPUT;
    pin->QueryDirection(&dir);
    return dir;
}

// Disconnects both ends of every connected pin of the filter.
void disconnect_all(IBaseFilter* filter) {
    ComPtr<IEnumPins> pins;
    if (FAILED(filter->EnumPins(pins.put())))
        return;
    IPin* pin = nullptr;
    while (pins->Next(1, &pin, nullptr) == S_OK) {
        // Next adds a reference to each pin, and held drops it at the end of the pass.
        ComPtr<IPin> held(pin), other;
        if (SUCCEEDED(pin->ConnectedTo(other.put()))) {
            // IPin::Disconnect frees only the pin it is called on, so both ends need the call.
            other->Disconnect();
            pin->Disconnect();
        }
    }
}

} // namespace

FilterGraph::FilterGraph() {
    // There are no members yet, so this only sets clock_; filters receive it in AddFilter.
    SetDefaultSyncSource();
}

FilterGraph::~FilterGraph() {
    // Must come first, since pins may refuse to disconnect while their filter is active.
    Stop();
    for (auto& m : members_) {
        disconnect_all(m.filter.get()); // connected pins hold each other's filters
        // Filters keep the graph pointer without a reference, so it must be cleared before the
        // graph is gone.
        m.filter->JoinFilterGraph(nullptr, nullptr);
    }
}

// The casts matter: each interface base has its own address inside the object, and the caller uses
// the void pointer as exactly the interface it asked for. IFilterGraph2 derives from the other two
// graph interfaces, so one pointer serves all three.
void* FilterGraph::interface_of(REFIID riid) {
    if (riid == IID_IFilterGraph || riid == IID_IGraphBuilder || riid == IID_IFilterGraph2)
        return static_cast<IFilterGraph2*>(this);
    if (riid == IID_IMediaControl)
        return static_cast<IMediaControl*>(this);
    if (riid == IID_IMediaEvent || riid == IID_IMediaEventEx)
        return static_cast<IMediaEventEx*>(this);
    if (riid == IID_IMediaEventSink)
        return static_cast<IMediaEventSink*>(this);
    return nullptr;
}

bool FilterGraph::contains(IBaseFilter* filter) const {
    return std::any_of(members_.begin(), members_.end(),
                       [&](const Member& m) { return m.filter.get() == filter; });
}

// A null or empty name falls back to the text of the filter's CLSID. A taken name gets a number
// added to the base, not to the last try: with "Tee" and "Tee 0001" present, a further "Tee"
// becomes "Tee 0002".
std::u16string FilterGraph::unique_name(LPCWSTR wanted, IBaseFilter* filter) const {
    std::u16string base = wanted ? wanted : u"";
    if (base.empty()) {
        CLSID clsid{};
        filter->GetClassID(&clsid);
        WCHAR text[CHARS_IN_GUID];
        StringFromGUID2(clsid, text, CHARS_IN_GUID);
        base = text;
    }
    auto taken = [&](const std::u16string& name) {
        return std::any_of(members_.begin(), members_.end(),
                           [&](const Member& m) { return m.name == name; });
    };
    std::u16string name = base;
    for (int n = 1; taken(name); ++n) {
        // Room for the space, ten digits of an int and the terminator.
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, " %04d", n);
        name = base + std::u16string(suffix, suffix + std::char_traits<char>::length(suffix));
    }
    return name;
}

STDMETHODIMP FilterGraph::AddFilter(IBaseFilter* pFilter, LPCWSTR pName) {
    if (!pFilter)
        return E_POINTER;
    std::lock_guard guard(lock_);
    FILTER_INFO info{};
    // A non-null pGraph comes with a reference, released here. The test also catches a filter
    // already in this graph, so members_ holds no filter twice.
    if (SUCCEEDED(pFilter->QueryFilterInfo(&info)) && info.pGraph) {
        info.pGraph->Release();
        return E_INVALIDARG; // a filter belongs to one graph at a time
    }
    const std::u16string name = unique_name(pName, pFilter);
    // The filter learns its final name here. If it declines, members_ and version_ are still
    // untouched.
    HRESULT hr = pFilter->JoinFilterGraph(this, name.c_str());
    if (FAILED(hr))
        return hr;
    if (clock_)
        pFilter->SetSyncSource(clock_.get());
    members_.push_back({ComPtr<IBaseFilter>::share(pFilter), name});
    ++version_;
    // VFW_S_DUPLICATE_NAME is a success code: the filter is in the graph, under another name than
    // the one asked for.
    return pName && name != pName ? VFW_S_DUPLICATE_NAME : S_OK;
}

STDMETHODIMP FilterGraph::RemoveFilter(IBaseFilter* pFilter) {
    std::lock_guard guard(lock_);
    auto it = std::find_if(members_.begin(), members_.end(),
                           [&](const Member& m) { return m.filter.get() == pFilter; });
    if (it == members_.end())
        return VFW_E_NOT_FOUND;
    // Only this filter is stopped; the others and state_ stay as they are. It has to precede the
    // disconnecting, which active pins may refuse.
    if (state_ != State_Stopped)
        pFilter->Stop();
    disconnect_all(pFilter);
    pFilter->JoinFilterGraph(nullptr, nullptr);
    members_.erase(it); // releases the graph's reference
    // Puts every enumerator made earlier out of sync.
    ++version_;
    return S_OK;
}

STDMETHODIMP FilterGraph::EnumFilters(IEnumFilters** ppEnum) {
    if (!ppEnum)
        return E_POINTER;
    *ppEnum = new FilterEnumerator(this, 0);
    return S_OK;
}

STDMETHODIMP FilterGraph::FindFilterByName(LPCWSTR pName, IBaseFilter** ppFilter) {
    if (!pName || !ppFilter)
        return E_POINTER;
    std::lock_guard guard(lock_);
    // The match is exact, including case. unique_name keeps names apart, so at most one member
    // fits.
    for (const auto& m : members_)
        if (m.name == pName) {
            *ppFilter = m.filter.get();
            m.filter->AddRef();
            return S_OK;
        }
    *ppFilter = nullptr;
    return VFW_E_NOT_FOUND;
}

STDMETHODIMP FilterGraph::ConnectDirect(IPin* ppinOut, IPin* ppinIn, const AM_MEDIA_TYPE* pmt) {
    if (!ppinOut || !ppinIn)
        return E_POINTER;
    std::lock_guard guard(lock_);
    if (state_ != State_Stopped)
        return VFW_E_NOT_STOPPED;
    // The owners are held only for this test. A pin whose owner is unknown fails it as well.
    if (!contains(owner_of(ppinOut).get()) || !contains(owner_of(ppinIn).get()))
        return VFW_E_NOT_IN_GRAPH;
    if (direction_of(ppinOut) != PINDIR_OUTPUT || direction_of(ppinIn) != PINDIR_INPUT)
        return VFW_E_INVALID_DIRECTION;
    // The output pin leads the negotiation; a null pmt leaves the choice of media type to the
    // pins.
    return ppinOut->Connect(ppinIn, pmt);
}

namespace {

// Failures no filter in between can mend.
bool structural(HRESULT hr) {
    // Any other failure is taken as the two pins not agreeing on a format, which makes Connect try
    // the converter.
    return hr == E_POINTER || hr == VFW_E_NOT_STOPPED || hr == VFW_E_NOT_IN_GRAPH ||
           hr == VFW_E_INVALID_DIRECTION || hr == VFW_E_ALREADY_CONNECTED;
}

ComPtr<IPin> pin_of(IBaseFilter* filter, LPCWSTR id) {
    ComPtr<IPin> pin;
    // The result is not looked at here; callers test the returned pointer instead.
    filter->FindPin(id, pin.put());
    return pin;
}

} // namespace

STDMETHODIMP FilterGraph::Connect(IPin* ppinOut, IPin* ppinIn) {
    std::lock_guard guard(lock_);
    // Takes lock_ a second time, which the recursive mutex allows.
    HRESULT hr = ConnectDirect(ppinOut, ppinIn, nullptr);
    if (SUCCEEDED(hr) || structural(hr))
        return hr;
    return connect_through_converter(ppinOut, ppinIn);
}

HRESULT FilterGraph::connect_through_converter(IPin* out, IPin* in) {
    // This reference is separate from the graph's, so the converter is still alive after
    // RemoveFilter below. On success the graph's reference keeps it.
    ComPtr<IBaseFilter> converter(make_colour_converter());
    if (FAILED(AddFilter(converter.get(), u"Colour Converter")))
        return VFW_E_CANNOT_CONNECT;
    ComPtr<IPin> converter_in = pin_of(converter.get(), u"Input");
    ComPtr<IPin> converter_out = pin_of(converter.get(), u"Output");
    // Calls ConnectDirect and not Connect, which would put a further converter in between on
    // failure.
    if (converter_in && converter_out &&
        SUCCEEDED(ConnectDirect(out, converter_in.get(), nullptr)) &&
        SUCCEEDED(ConnectDirect(converter_out.get(), in, nullptr)))
        return S_OK;
    // Also undoes a half-made link, leaving the caller's pins free again.
    RemoveFilter(converter.get());
    return VFW_E_CANNOT_CONNECT;
}

STDMETHODIMP FilterGraph::ReconnectEx(IPin* ppin, const AM_MEDIA_TYPE* pmt) {
    if (!ppin)
        return E_POINTER;
    std::lock_guard guard(lock_);
    if (state_ != State_Stopped)
        return VFW_E_NOT_STOPPED;
    ComPtr<IPin> other;
    // Fails for an unconnected pin, which ends the call with nothing changed.
    HRESULT hr = ppin->ConnectedTo(other.put());
    if (FAILED(hr))
        return hr;
    // The caller may pass either end; this sorts out which one is the output.
    IPin* out = direction_of(ppin) == PINDIR_OUTPUT ? ppin : other.get();
    IPin* in = out == ppin ? other.get() : ppin;
    // Both ends must be free before Connect can succeed. The old link is gone by then, so a failed
    // Connect leaves both pins unconnected.
    out->Disconnect();
    in->Disconnect();
    return out->Connect(in, pmt);
}

STDMETHODIMP FilterGraph::Disconnect(IPin* ppin) {
    if (!ppin)
        return E_POINTER;
    // Frees this end only; the caller makes a second call for the other pin.
    return ppin->Disconnect();
}

STDMETHODIMP FilterGraph::GetEventHandle(OAEVENT* hEvent) {
    if (!hEvent)
        return E_POINTER;
    *hEvent = reinterpret_cast<OAEVENT>(events_.handle());
    return S_OK;
}

STDMETHODIMP FilterGraph::WaitForCompletion(long msTimeout, long* pEvCode) {
    {
        // The lock covers only the state check. Held during the wait, it would block Stop and
        // every other locked call from other threads until the wait ended.
        std::lock_guard guard(lock_);
        if (state_ != State_Running) {
            if (pEvCode)
                *pEvCode = 0;
            return VFW_E_WRONG_STATE;
        }
    }
    return events_.wait_for_completion(msTimeout, pEvCode);
}

STDMETHODIMP FilterGraph::SetNotifyWindow(OAHWND hwnd, long lMsg, LONG_PTR lInstanceData) {
    events_.set_notify_window(reinterpret_cast<HWND>(hwnd), UINT(lMsg), lInstanceData);
    return S_OK;
}

STDMETHODIMP FilterGraph::GetNotifyFlags(long* flags) {
    if (!flags)
        return E_POINTER;
    *flags = 0;
    return S_OK;
}

} // namespace velm::dshow
