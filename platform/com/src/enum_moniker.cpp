// An enumerator over a fixed list of monikers.
#include "velm/com/collections.h"
#include "velm/com/object.h"

#include <memory>
#include <mutex>

namespace velm::com {
namespace {

using MonikerList = std::vector<ComPtr<IMoniker>>;

// Walks a shared, unchanging list of monikers with a position of its own. Next, Skip, Reset and
// Clone take the lock because they read or move that position, which stays between zero and the
// list's size. Clones share the list but advance independently.
class EnumMoniker final : public Object<IEnumMoniker> {
public:
    EnumMoniker(std::shared_ptr<const MonikerList> list, size_t position)
        : list_(std::move(list)), position_(position) {}

    STDMETHODIMP Next(ULONG celt, IMoniker** rgelt, ULONG* fetched) override {
        // A caller asking for more than one item must be able to learn how many arrived; for a
        // single item the result code is enough.
        if (!rgelt || (celt > 1 && !fetched))
            return E_POINTER;
        std::lock_guard guard(lock_);
        ULONG n = 0;
        for (; n < celt && position_ < list_->size(); ++n, ++position_) {
            rgelt[n] = (*list_)[position_].get();
            rgelt[n]->AddRef();
        }
        if (fetched)
            *fetched = n;
        // With two monikers left, Next(3) fills two slots, reports 2 and answers S_FALSE.
        return n == celt ? S_OK : S_FALSE;
    }
    STDMETHODIMP Skip(ULONG celt) override {
        std::lock_guard guard(lock_);
        // Clamping to what is left keeps the position within the list: at 3 of 5, Skip(4) moves to
        // 5 and answers S_FALSE.
        size_t left = list_->size() - position_;
        position_ += std::min<size_t>(celt, left);
        return celt <= left ? S_OK : S_FALSE;
    }
    STDMETHODIMP Reset() override {
        std::lock_guard guard(lock_);
        position_ = 0;
        return S_OK;
    }
    STDMETHODIMP Clone(IEnumMoniker** out) override {
        if (!out)
            return E_POINTER;
        std::lock_guard guard(lock_);
        *out = new EnumMoniker(list_, position_);
        return S_OK;
    }

private:
    void* interface_of(REFIID riid) override {
        return riid == IID_IEnumMoniker ? static_cast<IEnumMoniker*>(this) : nullptr;
    }

    std::mutex lock_;
    std::shared_ptr<const MonikerList> list_;
    size_t position_;
};

} // namespace

ComPtr<IEnumMoniker> make_enum_moniker(std::vector<ComPtr<IMoniker>> monikers) {
    auto list = std::make_shared<const MonikerList>(std::move(monikers));
    return ComPtr<IEnumMoniker>(new EnumMoniker(std::move(list), 0));
}

} // namespace velm::com
