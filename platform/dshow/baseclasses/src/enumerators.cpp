/*
 * Lists a filter's pins or a pin's media types through the COM enumerator interfaces. A shared
 * template keeps the position and the version seen at the start, and gets items, counts and the
 * current version from the derived class by static cast. When the source's version has moved on,
 * Next, Skip and Clone refuse until Reset adopts the new one. Each enumerator holds a reference to
 * its source for as long as it lives.
 */
#include "enumerators.h"

#include "velm/com/object.h"

#include <algorithm>

namespace {

// Walks positions 0, 1, ... of a source that can change under it.
template <class Interface, class Item, class Derived>
class PositionEnumerator : public velm::com::Object<Interface> {
public:
    // Items handed out belong to the caller. With three items left, Next(2) gives two and S_OK,
    // and a second Next(2) gives one and S_FALSE. The fetched pointer may be null only when at
    // most one item is asked for, as the result code then says enough.
    STDMETHODIMP Next(ULONG count, Item** items, ULONG* fetched) override {
        if (!items || (count > 1 && !fetched))
            return E_POINTER;
        if (fetched)
            *fetched = 0;
        if (out_of_sync())
            return VFW_E_ENUM_OUT_OF_SYNC;
        ULONG n = 0;
        while (n < count) {
            Item* item = static_cast<Derived*>(this)->item_at(position_);
            if (!item)
                break;
            items[n++] = item;
            ++position_;
        }
        if (fetched)
            *fetched = n;
        return n == count ? S_OK : S_FALSE;
    }
    STDMETHODIMP Skip(ULONG count) override {
        if (out_of_sync())
            return VFW_E_ENUM_OUT_OF_SYNC;
        const int total = static_cast<Derived*>(this)->item_count();
        // With three items and position 1, two are left: Skip(2) lands on the end with S_OK, while
        // Skip(5) stops there too but returns S_FALSE.
        const int left = total - position_;
        position_ += std::min<int>(int(count), left);
        return int(count) <= left ? S_OK : S_FALSE;
    }
    // Accepting the current version is what makes an out-of-sync enumerator usable again.
    STDMETHODIMP Reset() override {
        position_ = 0;
        version_ = static_cast<Derived*>(this)->version();
        return S_OK;
    }
    STDMETHODIMP Clone(Interface** out) override {
        if (!out)
            return E_POINTER;
        if (out_of_sync())
            return VFW_E_ENUM_OUT_OF_SYNC;
        auto* copy = static_cast<Derived*>(this)->copy();
        copy->position_ = position_;
        // The constructor took the source's version afresh. Putting this one's in its place ties
        // the copy to the same list that its position refers to.
        copy->version_ = version_;
        *out = copy;
        return S_OK;
    }

protected:
    bool out_of_sync() { return version_ != static_cast<Derived*>(this)->version(); }

    int position_ = 0;
    LONG version_ = 0;
};

class PinEnumerator final : public PositionEnumerator<IEnumPins, IPin, PinEnumerator> {
public:
    explicit PinEnumerator(CBaseFilter* filter) : filter_(filter) {
        filter_->AddRef();
        // Set here and not in the base, because version() reads filter_, which does not exist yet
        // while the base is being built.
        version_ = version();
    }
    ~PinEnumerator() override { filter_->Release(); }

    LONG version() { return filter_->GetPinVersion(); }
    int item_count() { return filter_->GetPinCount(); }
    IPin* item_at(int i) {
        if (i >= filter_->GetPinCount())
            return nullptr;
        CBasePin* pin = filter_->GetPin(i);
        // This reference is the caller's. The pin forwards it to the filter, so an enumerated pin
        // also keeps its filter alive.
        pin->AddRef();
        return pin;
    }
    PinEnumerator* copy() { return new PinEnumerator(filter_); }

private:
    void* interface_of(REFIID riid) override {
        return riid == IID_IEnumPins ? static_cast<IEnumPins*>(this) : nullptr;
    }
    CBaseFilter* filter_;
};

class TypeEnumerator final
    : public PositionEnumerator<IEnumMediaTypes, AM_MEDIA_TYPE, TypeEnumerator> {
public:
    explicit TypeEnumerator(CBasePin* pin) : pin_(pin) {
        pin_->AddRef();
        version_ = version();
    }
    ~TypeEnumerator() override { pin_->Release(); }

    LONG version() { return pin_->GetMediaTypeVersion(); }
    // A pin does not state how many types it has, so they are counted by asking for each position
    // until the answer is not S_OK.
    int item_count() {
        int n = 0;
        CMediaType mt;
        while (pin_->GetMediaType(n, &mt) == S_OK)
            ++n;
        return n;
    }
    AM_MEDIA_TYPE* item_at(int i) {
        CMediaType mt;
        if (pin_->GetMediaType(i, &mt) != S_OK)
            return nullptr;
        // A separate allocation, as mt goes away on return. The caller frees it with
        // DeleteMediaType, as CBasePin::TryMediaTypes does.
        return CreateMediaType(&mt);
    }
    TypeEnumerator* copy() { return new TypeEnumerator(pin_); }

private:
    void* interface_of(REFIID riid) override {
        return riid == IID_IEnumMediaTypes ? static_cast<IEnumMediaTypes*>(this) : nullptr;
    }
    CBasePin* pin_;
};

} // namespace

HRESULT make_pin_enumerator(CBaseFilter* filter, IEnumPins** out) {
    if (!out)
        return E_POINTER;
    *out = new PinEnumerator(filter);
    return S_OK;
}

HRESULT make_media_type_enumerator(CBasePin* pin, IEnumMediaTypes** out) {
    if (!out)
        return E_POINTER;
    *out = new TypeEnumerator(pin);
    return S_OK;
}
