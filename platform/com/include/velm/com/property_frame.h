// The seam behind OleCreatePropertyFrame: a frame host runs the modal frame (its windows, the
// tabs, OK/Cancel/Apply) over the pages the runtime created and set up. The GUI layer installs
// the host with windows; tests install their own to drive the pages.
#pragma once

#include <ocidl.h>

#include <functional>
#include <string>

namespace velm::com {

class PropertyFrame {
public:
    virtual ~PropertyFrame() = default;

    virtual HWND owner() const = 0;
    virtual POINT position() const = 0;
    virtual const std::u16string& caption() const = 0;
    virtual LCID locale() const = 0;

    virtual size_t page_count() const = 0;
    virtual IPropertyPage* page(size_t index) const = 0;
    virtual const PROPPAGEINFO& page_info(size_t index) const = 0;
    // The page last told its site PROPPAGESTATUS_DIRTY (cleared by a successful apply).
    virtual bool page_marked_dirty(size_t index) const = 0;

    // Deactivates the active page, if another, and activates this one (modal) in parent.
    virtual HRESULT activate(size_t index, HWND parent, const RECT& rect) = 0;
    // Apply of every page whose IsPageDirty answers S_OK; the first failure stops it.
    virtual HRESULT apply() = 0;
};

// Returns when the frame is closed; the runtime then deactivates and releases the pages.
using PropertyFrameHost = std::function<void(PropertyFrame&)>;

// An empty host restores the default, which has no windows: it activates the first page and
// closes the frame as Cancel would.
VELM_API void set_property_frame_host(PropertyFrameHost host);

} // namespace velm::com
