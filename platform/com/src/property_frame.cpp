// OleCreatePropertyFrame: pages created by class id, given a site and the objects, run by the
// installed frame host, then deactivated and released.
#include "velm/com/object.h"
#include "velm/com/property_frame.h"
#include "velm/com/ptr.h"

#include <olectl.h>
#include <objbase.h>

#include <mutex>
#include <vector>

namespace velm::com {
namespace {

// Runs a property frame from creation to teardown around a replaceable host. Pages are created and
// set up one by one in a Frame, which is then handed to the installed host, or to the default when
// the slot is empty. The host drives activation and apply through the PropertyFrame interface, and
// the Frame's destructor undoes the setup on every way out. The slot has a lock because a host may
// be installed from another thread.
struct HostSlot {
    std::mutex lock;
    PropertyFrameHost host;
};

HostSlot& host_slot() {
    static auto* s = new HostSlot;
    return *s;
}

void default_host(PropertyFrame& frame) {
    if (frame.page_count() > 0)
        frame.activate(0, frame.owner(), RECT{0, 0, 0, 0});
}

// The callback object a page receives from the frame. It records that the page reported a change,
// for the host to read through page_marked_dirty, and it is counted separately from the frame
// because a page may keep a reference to it.
class PageSite final : public Object<IPropertyPageSite> {
public:
    explicit PageSite(LCID locale) : locale_(locale) {}

    bool dirty() const { return dirty_; }
    void clean() { dirty_ = false; }

    STDMETHODIMP OnStatusChange(DWORD flags) override {
        if (flags & PROPPAGESTATUS_DIRTY)
            dirty_ = true;
        return S_OK;
    }
    STDMETHODIMP GetLocaleID(LCID* locale) override {
        if (!locale)
            return E_POINTER;
        *locale = locale_;
        return S_OK;
    }
    // No container is offered, so the output is nulled to keep a caller from using a stale
    // pointer.
    STDMETHODIMP GetPageContainer(IUnknown** unknown) override {
        if (unknown)
            *unknown = nullptr;
        return E_NOTIMPL;
    }
    // S_FALSE tells the page that the frame did not handle the keystroke.
    STDMETHODIMP TranslateAccelerator(MSG*) override { return S_FALSE; }

private:
    void* interface_of(REFIID riid) override {
        return riid == IID_IPropertyPageSite ? static_cast<IPropertyPageSite*>(this) : nullptr;
    }

    LCID locale_;
    bool dirty_ = false; // the frame runs on one thread
};

// Owns one page with its site; the strings in info are separate allocations that free_info has to
// release.
struct Page {
    ComPtr<IPropertyPage> page;
    ComPtr<PageSite> site;
    PROPPAGEINFO info{};
};

class Frame final : public PropertyFrame {
public:
    Frame(HWND owner, POINT position, std::u16string caption, LCID locale)
        : owner_(owner), position_(position), caption_(std::move(caption)), locale_(locale) {}
    // Teardown sits in the destructor, so it also runs when a later page fails to be added.
    ~Frame() override { close(); }

    // Creates and prepares one page, and adds it to the list only when every step has succeeded.
    HRESULT add_page(REFCLSID clsid, ULONG objects, LPUNKNOWN* unknowns) {
        Page p;
        HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IPropertyPage,
                                      p.page.put_void());
        if (FAILED(hr))
            return hr;
        p.site = ComPtr<PageSite>(new PageSite(locale_));
        p.info.cb = sizeof p.info;
        // The chain stops at the first failure, with hr holding that step's result. The page gets
        // its site first, so it can already reach the frame while taking the objects.
        if (FAILED(hr = p.page->SetPageSite(p.site.get())) ||
            FAILED(hr = p.page->SetObjects(objects, unknowns)) ||
            FAILED(hr = p.page->GetPageInfo(&p.info))) {
            // The page never reaches the list, so close would not see it; its objects, site and
            // strings are given back here.
            p.page->SetObjects(0, nullptr);
            p.page->SetPageSite(nullptr);
            free_info(p.info);
            return hr;
        }
        pages_.push_back(std::move(p));
        return S_OK;
    }

    HWND owner() const override { return owner_; }
    POINT position() const override { return position_; }
    const std::u16string& caption() const override { return caption_; }
    LCID locale() const override { return locale_; }
    size_t page_count() const override { return pages_.size(); }
    IPropertyPage* page(size_t i) const override { return pages_.at(i).page.get(); }
    const PROPPAGEINFO& page_info(size_t i) const override { return pages_.at(i).info; }
    bool page_marked_dirty(size_t i) const override { return pages_.at(i).site->dirty(); }

    HRESULT activate(size_t index, HWND parent, const RECT& rect) override {
        if (index >= pages_.size())
            return E_INVALIDARG;
        // Activating the current page again does nothing, which spares it a needless Deactivate
        // and Activate.
        if (active_ == index)
            return S_OK;
        // The old page goes first. If the new one then fails to activate, no page is active, and
        // active_ says so.
        deactivate();
        HRESULT hr = pages_[index].page->Activate(parent, &rect, TRUE);
        if (SUCCEEDED(hr))
            active_ = index;
        return hr;
    }

    // Pages applied before a failure stay applied: if the second of three fails, the first has
    // taken effect and the third is not asked.
    HRESULT apply() override {
        for (Page& p : pages_) {
            if (p.page->IsPageDirty() != S_OK)
                continue;
            HRESULT hr = p.page->Apply();
            if (FAILED(hr))
                return hr;
            // The mark is cleared only after success, so a page whose Apply failed still shows as
            // changed.
            p.site->clean();
        }
        return S_OK;
    }

private:
    // Stands for no active page; no valid index can equal it.
    static constexpr size_t kNone = size_t(-1);

    static void free_info(PROPPAGEINFO& info) {
        CoTaskMemFree(info.pszTitle);
        CoTaskMemFree(info.pszDocString);
        CoTaskMemFree(info.pszHelpFile);
        // Resetting the struct drops the freed pointers, so they cannot be freed twice.
        info = {};
    }

    void deactivate() {
        if (active_ != kNone)
            pages_[active_].page->Deactivate();
        active_ = kNone;
    }

    // The order matters: the active page is deactivated while it still has its objects and site,
    // then each page gives those up, and only then are the references released.
    void close() {
        deactivate();
        for (Page& p : pages_) {
            p.page->SetObjects(0, nullptr);
            p.page->SetPageSite(nullptr);
            free_info(p.info);
        }
        pages_.clear();
    }

    HWND owner_;
    POINT position_;
    std::u16string caption_;
    LCID locale_;
    std::vector<Page> pages_;
    size_t active_ = kNone;
};

} // namespace

void set_property_frame_host(PropertyFrameHost host) {
    std::lock_guard guard(host_slot().lock);
    host_slot().host = std::move(host);
}

} // namespace velm::com

using namespace velm::com;

HRESULT WINAPI OleCreatePropertyFrame(HWND hwndOwner, UINT x, UINT y, LPCOLESTR lpszCaption,
                                      ULONG cObjects, LPUNKNOWN* ppUnk, ULONG cPages,
                                      LPCLSID pPageClsID, LCID lcid, DWORD, LPVOID) {
    if ((cObjects && !ppUnk) || (cPages && !pPageClsID))
        return E_POINTER;
    // A null caption becomes an empty one, as a string cannot be built from a null pointer.
    Frame frame(hwndOwner, POINT{LONG(x), LONG(y)}, lpszCaption ? lpszCaption : u"", lcid);
    for (ULONG i = 0; i < cPages; ++i) {
        HRESULT hr = frame.add_page(pPageClsID[i], cObjects, ppUnk);
        // One page that cannot be set up cancels the whole frame before a host runs.
        if (FAILED(hr))
            return hr;
    }
    PropertyFrameHost host;
    {
        std::lock_guard guard(host_slot().lock);
        // The host is copied so that it runs without the lock; a modal frame may last long, and
        // its host may open another frame or install a new host.
        host = host_slot().host;
    }
    if (host)
        host(frame);
    else
        default_host(frame);
    return S_OK;
}
