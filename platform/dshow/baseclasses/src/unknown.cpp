/*
 * Keeps a COM object's reference count and lets it be aggregated: m_pUnknown is the outer object
 * when one is given, else the object's own non-delegating IUnknown.
 */
#include "streams/unknown.h"

CUnknown::CUnknown(LPCWSTR pName, LPUNKNOWN pUnk, HRESULT*)
    : CBaseObject(pName), m_pUnknown(pUnk ? pUnk : &m_nonDelegating) {}

STDMETHODIMP CUnknown::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (!ppv)
        return E_POINTER;
    // Answers with the object's own IUnknown, since the outer one would lead an aggregator back to
    // itself.
    if (riid == IID_IUnknown)
        return GetInterface(&m_nonDelegating, ppv);
    *ppv = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) CUnknown::NonDelegatingAddRef() {
    return ULONG(++m_cRef);
}

STDMETHODIMP_(ULONG) CUnknown::NonDelegatingRelease() {
    LONG left = --m_cRef;
    if (left == 0) {
        m_cRef = 1; // a destructor that takes and drops a reference must not delete again
        delete this;
        return 0;
    }
    return ULONG(left);
}

HRESULT GetInterface(LPUNKNOWN pUnk, void** ppv) {
    if (!ppv)
        return E_POINTER;
    *ppv = pUnk;
    pUnk->AddRef();
    return NOERROR;
}
