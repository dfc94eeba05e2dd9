// CreateBindCtx: a bind context carries no options here.
#include "velm/com/object.h"

#include <objbase.h>

namespace {

struct BindCtx final : velm::com::Object<IBindCtx> {
    void* interface_of(REFIID riid) override {
        return riid == IID_IBindCtx ? static_cast<IBindCtx*>(this) : nullptr;
    }
};

} // namespace

HRESULT WINAPI CreateBindCtx(DWORD, LPBC* ppbc) {
    if (!ppbc)
        return E_INVALIDARG;
    *ppbc = new BindCtx;
    return S_OK;
}
