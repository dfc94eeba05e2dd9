#include "system_clock.h"

#include "velm/com/object.h"

#include <chrono>

namespace velm::dshow {
namespace {

class SystemClock final : public velm::com::Object<IReferenceClock> {
public:
    STDMETHODIMP GetTime(REFERENCE_TIME* pTime) override {
        if (!pTime)
            return E_POINTER;
        using Units = std::chrono::duration<REFERENCE_TIME, std::ratio<1, 10'000'000>>;
        *pTime =
            std::chrono::duration_cast<Units>(std::chrono::steady_clock::now().time_since_epoch())
                .count();
        return S_OK;
    }
    STDMETHODIMP AdviseTime(REFERENCE_TIME, REFERENCE_TIME, HEVENT, DWORD_PTR*) override {
        return E_NOTIMPL;
    }
    STDMETHODIMP AdvisePeriodic(REFERENCE_TIME, REFERENCE_TIME, HSEMAPHORE, DWORD_PTR*) override {
        return E_NOTIMPL;
    }
    STDMETHODIMP Unadvise(DWORD_PTR) override { return S_FALSE; }

private:
    void* interface_of(REFIID riid) override {
        return riid == IID_IReferenceClock ? static_cast<IReferenceClock*>(this) : nullptr;
    }
};

} // namespace

IReferenceClock* make_system_clock() {
    return new SystemClock;
}

} // namespace velm::dshow
