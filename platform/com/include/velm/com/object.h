// IUnknown for the layer's own objects: a reference count and QueryInterface over the interfaces
// the object lists. Objects are made with `new` and deleted by their last Release.
#pragma once

#include <unknwn.h>

#include <atomic>

namespace velm::com {

template <class First, class... Rest> class Object : public First, public Rest... {
public:
    Object() = default;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv)
            return E_POINTER;
        *ppv = riid == IID_IUnknown ? static_cast<IUnknown*>(static_cast<First*>(this))
                                    : interface_of(riid);
        if (!*ppv)
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++references_; }
    STDMETHODIMP_(ULONG) Release() override {
        ULONG left = --references_;
        if (left == 0)
            delete this;
        return left;
    }

protected:
    virtual ~Object() = default;
    // The interface riid names (never IID_IUnknown), or nullptr.
    virtual void* interface_of(REFIID riid) = 0;

private:
    std::atomic<ULONG> references_{1};
};

} // namespace velm::com
