// The graph's state changes: filters downstream first, changed filters put back on failure.
#include "filter_graph.h"
#include "system_clock.h"
#include "velm/dshow/test_api.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <set>

namespace velm::dshow {
namespace {

// Atomic because the setter takes no lock, while downstream_first reads it under the graph's own.
std::atomic<bool> g_reverse_unrelated{false};

// The filters the filter's output pins feed.
std::set<IBaseFilter*> fed_by(IBaseFilter* filter) {
    std::set<IBaseFilter*> fed;
    ComPtr<IEnumPins> pins;
    if (FAILED(filter->EnumPins(pins.put())))
        return fed;
    IPin* pin = nullptr;
    while (pins->Next(1, &pin, nullptr) == S_OK) {
        ComPtr<IPin> held(pin), other;
        PIN_DIRECTION dir;
        pin->QueryDirection(&dir);
        // Input pins and unconnected outputs feed nothing.
        if (dir != PINDIR_OUTPUT || FAILED(pin->ConnectedTo(other.put())))
            continue;
        PIN_INFO info{};
        if (SUCCEEDED(other->QueryPinInfo(&info)) && info.pFilter) {
            // The set keeps bare pointers for comparing only, so the reference from QueryPinInfo
            // is dropped at once. Two links to the same filter count once.
            fed.insert(info.pFilter);
            info.pFilter->Release();
        }
    }
    return fed;
}

// A filter with a connected input and no connected output: it sends EC_COMPLETE.
bool is_renderer(IBaseFilter* filter, const std::map<IBaseFilter*, std::set<IBaseFilter*>>& feeds) {
    // feeds must have an entry for the filter, or at() throws. In source -> encoder -> renderer
    // only the last one qualifies; a filter with no connections does not, as nothing feeds it.
    if (!feeds.at(filter).empty())
        return false;
    return std::any_of(feeds.begin(), feeds.end(),
                       [&](const auto& entry) { return entry.second.count(filter) > 0; });
}

} // namespace

namespace test {
void set_reverse_unrelated_filters(bool reverse) {
    g_reverse_unrelated = reverse;
}
} // namespace test

// Places one filter per pass: the first in base whose fed filters are all placed. For A -> B -> C
// added in that order, the first pass takes C, the next B, the last A. The pointers are not
// counted, so they hold only while the members stay.
std::vector<IBaseFilter*> FilterGraph::downstream_first() const {
    std::vector<IBaseFilter*> base;
    for (const auto& m : members_)
        base.push_back(m.filter.get());
    if (g_reverse_unrelated)
        std::reverse(base.begin(), base.end());
    std::map<IBaseFilter*, std::set<IBaseFilter*>> feeds;
    for (IBaseFilter* f : base)
        feeds[f] = fed_by(f);

    std::vector<IBaseFilter*> order;
    std::set<IBaseFilter*> placed;
    while (order.size() < base.size()) {
        auto ready = std::find_if(base.begin(), base.end(), [&](IBaseFilter* f) {
            return !placed.count(f) &&
                   std::all_of(feeds[f].begin(), feeds[f].end(),
                               [&](IBaseFilter* d) { return placed.count(d) || !feeds.count(d); });
        });
        if (ready == base.end()) // a cycle: take the first left
            ready = std::find_if(base.begin(), base.end(),
                                 [&](IBaseFilter* f) { return !placed.count(f); });
        order.push_back(*ready);
        placed.insert(*ready);
    }
    return order;
}

// Call with lock_ held. Going downstream first means that receivers are ready before their sources
// start to send. state_ changes only when every filter has accepted.
HRESULT FilterGraph::change_state(FILTER_STATE target) {
    const FILTER_STATE before = state_;
    const std::vector<IBaseFilter*> order = downstream_first();
    // A run begins on leaving the stopped state, with the number of renderers that will report
    // completion. Going from paused to running stays within the same run.
    if (before == State_Stopped && target != State_Stopped) {
        std::map<IBaseFilter*, std::set<IBaseFilter*>> feeds;
        for (IBaseFilter* f : order)
            feeds[f] = fed_by(f);
        events_.start_run(int(std::count_if(
            order.begin(), order.end(), [&](IBaseFilter* f) { return is_renderer(f, feeds); })));
    }
    REFERENCE_TIME start = 0;
    if (target == State_Running && clock_) {
        clock_->GetTime(&start);
        // REFERENCE_TIME counts 100 ns units, so 10'000 is 1 ms and the sum here 100'000. All
        // filters get the same start time.
        start += 10'000 * 10; // 10 ms for the filters to get going
    }
    auto apply = [&](IBaseFilter* f, FILTER_STATE state) {
        switch (state) {
        case State_Stopped:
            return f->Stop();
        case State_Paused:
            return f->Pause();
        default:
            return f->Run(start);
        }
    };
    for (size_t i = 0; i < order.size(); ++i) {
        HRESULT hr = apply(order[i], target);
        // Only failures count; a filter returning S_FALSE from Pause, still on its way, passes.
        if (FAILED(hr)) {
            // Puts back the filters already changed, latest first, and not the one that failed:
            // with i at 2 it goes 1, 0, and with i at 0 it does nothing.
            for (size_t j = i; j-- > 0;)
                apply(order[j], before);
            return hr;
        }
    }
    state_ = target;
    return S_OK;
}

STDMETHODIMP FilterGraph::Run() {
    std::lock_guard guard(lock_);
    if (state_ == State_Running)
        return S_OK;
    // Filters pass through paused on the way to running, so a failure there leaves the graph
    // stopped.
    if (state_ == State_Stopped) {
        HRESULT hr = change_state(State_Paused);
        if (FAILED(hr))
            return hr;
    }
    HRESULT hr = change_state(State_Running);
    if (FAILED(hr))
        change_state(State_Stopped);
    return hr;
}

STDMETHODIMP FilterGraph::Pause() {
    std::lock_guard guard(lock_);
    return state_ == State_Paused ? S_OK : change_state(State_Paused);
}

STDMETHODIMP FilterGraph::Stop() {
    std::lock_guard guard(lock_);
    return state_ == State_Stopped ? S_OK : change_state(State_Stopped);
}

STDMETHODIMP FilterGraph::GetState(LONG, OAFilterState* pfs) {
    if (!pfs)
        return E_POINTER;
    // The timeout is ignored: the answer is the last state the graph completed, given without
    // asking the filters.
    std::lock_guard guard(lock_);
    *pfs = state_;
    return S_OK;
}

STDMETHODIMP FilterGraph::SetDefaultSyncSource() {
    std::lock_guard guard(lock_);
    clock_ = ComPtr<IReferenceClock>(make_system_clock());
    // Filters already in the graph change clocks here; those added later get it from AddFilter.
    for (const auto& m : members_)
        m.filter->SetSyncSource(clock_.get());
    return S_OK;
}

} // namespace velm::dshow
