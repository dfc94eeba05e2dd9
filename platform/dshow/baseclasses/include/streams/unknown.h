// CUnknown: the IUnknown of filter objects, with aggregation and a module-wide object count.
#pragma once

#include <dshow.h>

#include <atomic>

// The non-delegating IUnknown an aggregated object hands its owner.
struct INonDelegatingUnknown {
    virtual HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID, void**) = 0;
    virtual ULONG STDMETHODCALLTYPE NonDelegatingAddRef() = 0;
    virtual ULONG STDMETHODCALLTYPE NonDelegatingRelease() = 0;

protected:
    ~INonDelegatingUnknown() = default;
};
typedef INonDelegatingUnknown* PNDUNKNOWN;

// Counts the objects of the module, for DllCanUnloadNow.
class CBaseObject {
public:
    explicit CBaseObject(LPCWSTR pName) : m_pName(pName) { ++m_cObjects; }
    virtual ~CBaseObject() { --m_cObjects; }
    CBaseObject(const CBaseObject&) = delete;
    CBaseObject& operator=(const CBaseObject&) = delete;

    static LONG ObjectsActive() { return m_cObjects; }

protected:
    LPCWSTR m_pName;

private:
    static inline std::atomic<LONG> m_cObjects{0};
};

class CUnknown : public INonDelegatingUnknown, public CBaseObject {
public:
    // pUnk is the owner when the object is aggregated, else NULL.
    CUnknown(LPCWSTR pName, LPUNKNOWN pUnk, HRESULT* phr = nullptr);
    ~CUnknown() override = default;

    LPUNKNOWN GetOwner() const { return m_pUnknown; }

    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP_(ULONG) NonDelegatingAddRef() override;
    STDMETHODIMP_(ULONG) NonDelegatingRelease() override;

protected:
    std::atomic<LONG> m_cRef{0};

private:
    // The IUnknown that stands for the non-delegating methods: what an owner aggregating this
    // object holds, and the owner of an object not aggregated.
    struct NonDelegating final : IUnknown {
        explicit NonDelegating(CUnknown* self) : m_self(self) {}
        STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
            return m_self->NonDelegatingQueryInterface(riid, ppv);
        }
        STDMETHODIMP_(ULONG) AddRef() override { return m_self->NonDelegatingAddRef(); }
        STDMETHODIMP_(ULONG) Release() override { return m_self->NonDelegatingRelease(); }
        CUnknown* m_self;
    };

    NonDelegating m_nonDelegating{this};
    const LPUNKNOWN m_pUnknown;
};

// Hands out pUnk with one reference.
HRESULT GetInterface(LPUNKNOWN pUnk, void** ppv);

// The IUnknown methods of a class derived from CUnknown and from COM interfaces.
#define DECLARE_IUNKNOWN                                                                           \
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {                                \
        return GetOwner()->QueryInterface(riid, ppv);                                              \
    }                                                                                              \
    STDMETHODIMP_(ULONG) AddRef() override {                                                       \
        return GetOwner()->AddRef();                                                               \
    }                                                                                              \
    STDMETHODIMP_(ULONG) Release() override {                                                      \
        return GetOwner()->Release();                                                              \
    }
