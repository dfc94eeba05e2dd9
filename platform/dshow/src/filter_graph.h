// The filter graph: its filters, their connections, the graph's state and its events.
#pragma once

#include "event_queue.h"

#include "velm/com/object.h"
#include "velm/com/ptr.h"

#include <control.h>
#include <dshow.h>

#include <mutex>
#include <string>
#include <vector>

namespace velm::dshow {

using velm::com::ComPtr;

class FilterGraph final
    : public velm::com::Object<IFilterGraph2, IMediaControl, IMediaEventEx, IMediaEventSink> {
public:
    FilterGraph();
    ~FilterGraph() override;

    // IFilterGraph, IGraphBuilder, IFilterGraph2
    STDMETHODIMP AddFilter(IBaseFilter* pFilter, LPCWSTR pName) override;
    STDMETHODIMP RemoveFilter(IBaseFilter* pFilter) override;
    STDMETHODIMP EnumFilters(IEnumFilters** ppEnum) override;
    STDMETHODIMP FindFilterByName(LPCWSTR pName, IBaseFilter** ppFilter) override;
    STDMETHODIMP ConnectDirect(IPin* ppinOut, IPin* ppinIn, const AM_MEDIA_TYPE* pmt) override;
    STDMETHODIMP Reconnect(IPin* ppin) override { return ReconnectEx(ppin, nullptr); }
    STDMETHODIMP Disconnect(IPin* ppin) override;
    STDMETHODIMP SetDefaultSyncSource() override;
    STDMETHODIMP Connect(IPin* ppinOut, IPin* ppinIn) override;
    STDMETHODIMP Render(IPin*) override { return E_NOTIMPL; }
    STDMETHODIMP ReconnectEx(IPin* ppin, const AM_MEDIA_TYPE* pmt) override;

    // IMediaControl
    STDMETHODIMP Run() override;
    STDMETHODIMP Pause() override;
    STDMETHODIMP Stop() override;
    STDMETHODIMP GetState(LONG msTimeout, OAFilterState* pfs) override;
    STDMETHODIMP StopWhenReady() override { return Stop(); }

    // IMediaEventEx
    STDMETHODIMP GetEventHandle(OAEVENT* hEvent) override;
    STDMETHODIMP GetEvent(long* code, LONG_PTR* p1, LONG_PTR* p2, long msTimeout) override {
        return events_.get(code, p1, p2, msTimeout);
    }
    STDMETHODIMP WaitForCompletion(long msTimeout, long* pEvCode) override;
    STDMETHODIMP CancelDefaultHandling(long) override { return E_NOTIMPL; }
    STDMETHODIMP RestoreDefaultHandling(long) override { return E_NOTIMPL; }
    STDMETHODIMP FreeEventParams(long, LONG_PTR, LONG_PTR) override { return S_OK; }
    STDMETHODIMP SetNotifyWindow(OAHWND hwnd, long lMsg, LONG_PTR lInstanceData) override;
    STDMETHODIMP SetNotifyFlags(long) override { return S_OK; }
    STDMETHODIMP GetNotifyFlags(long* flags) override;

    // IMediaEventSink: from any thread
    STDMETHODIMP Notify(long code, LONG_PTR p1, LONG_PTR p2) override {
        events_.notify(code, p1, p2);
        return S_OK;
    }

    struct Member {
        ComPtr<IBaseFilter> filter;
        std::u16string name;
    };

private:
    void* interface_of(REFIID riid) override;

    bool contains(IBaseFilter* filter) const; // under lock_
    std::u16string unique_name(LPCWSTR wanted, IBaseFilter* filter) const;
    // The filters, each before the filters upstream of it; unrelated ones in the order added
    // (reversed by the test switch).
    std::vector<IBaseFilter*> downstream_first() const;
    HRESULT change_state(FILTER_STATE target);
    // Out -> colour converter -> in; VFW_E_CANNOT_CONNECT, with the converter gone, when not.
    HRESULT connect_through_converter(IPin* out, IPin* in);

    mutable std::recursive_mutex lock_; // filter calls may come back into the graph
    std::vector<Member> members_;
    LONG version_ = 0; // changes with every add and remove
    FILTER_STATE state_ = State_Stopped;
    ComPtr<IReferenceClock> clock_;
    EventQueue events_;

    friend class FilterEnumerator;
};

} // namespace velm::dshow
