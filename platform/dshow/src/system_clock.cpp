/*
 * Gives out steady-clock time in 100-ns units and serves advise requests kept in a table by
 * cookie. Both advise methods check their arguments and go through add, which stores the request,
 * starts the worker thread at the first one and wakes it. The worker signals what is due and
 * sleeps until the earliest time left. The table and the ending flag are shared between callers
 * and worker, so they are used under lock_.
 */
#include "system_clock.h"

#include "velm/com/object.h"

#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

namespace velm::dshow {
namespace {

using Units = std::chrono::duration<REFERENCE_TIME, std::ratio<1, 10'000'000>>;
using Clock = std::chrono::steady_clock;

// The epoch is the steady clock's own, not a calendar date, so advise times must be derived from
// GetTime.
REFERENCE_TIME now() {
    return std::chrono::duration_cast<Units>(Clock::now().time_since_epoch()).count();
}

// 3,600 seconds of 10,000,000 units.
constexpr REFERENCE_TIME kHour = 36'000'000'000;

struct Advise {
    REFERENCE_TIME due;
    REFERENCE_TIME period; // 0: once, with an event
    HANDLE handle;
};

class SystemClock final : public velm::com::Object<IReferenceClock> {
public:
    ~SystemClock() override {
        {
            std::lock_guard guard(lock_);
            // Set under the lock so that the worker either sees it in its loop test or is already
            // waiting when the notification comes; otherwise the wake-up could be missed and join
            // would hang.
            ending_ = true;
        }
        changed_.notify_all();
        if (worker_.joinable())
            worker_.join();
    }

    STDMETHODIMP GetTime(REFERENCE_TIME* pTime) override {
        if (!pTime)
            return E_POINTER;
        *pTime = now();
        return S_OK;
    }

    STDMETHODIMP AdviseTime(REFERENCE_TIME baseTime, REFERENCE_TIME streamTime, HEVENT hEvent,
                            DWORD_PTR* pdwAdviseCookie) override {
        if (!pdwAdviseCookie)
            return E_POINTER;
        // A due time already past is accepted and fires on the worker's next pass.
        if (baseTime + streamTime <= 0 || streamTime < 0)
            return E_INVALIDARG;
        return add({baseTime + streamTime, 0, reinterpret_cast<HANDLE>(hEvent)}, pdwAdviseCookie);
    }

    STDMETHODIMP AdvisePeriodic(REFERENCE_TIME startTime, REFERENCE_TIME periodTime,
                                HSEMAPHORE hSemaphore, DWORD_PTR* pdwAdviseCookie) override {
        if (!pdwAdviseCookie)
            return E_POINTER;
        if (startTime <= 0 || periodTime <= 0)
            return E_INVALIDARG;
        return add({startTime, periodTime, reinterpret_cast<HANDLE>(hSemaphore)}, pdwAdviseCookie);
    }

    STDMETHODIMP Unadvise(DWORD_PTR dwAdviseCookie) override {
        std::lock_guard guard(lock_);
        // S_FALSE also answers the cookie of a single advise that has fired, since run erases it.
        return advises_.erase(dwAdviseCookie) ? S_OK : S_FALSE;
    }

private:
    void* interface_of(REFIID riid) override {
        return riid == IID_IReferenceClock ? static_cast<IReferenceClock*>(this) : nullptr;
    }

    HRESULT add(Advise advise, DWORD_PTR* cookie) {
        if (!advise.handle)
            return E_INVALIDARG;
        {
            std::lock_guard guard(lock_);
            *cookie = next_cookie_++;
            advises_.emplace(*cookie, advise);
            // The new thread blocks on lock_ until this scope ends, so it starts with the request
            // in the table.
            if (!worker_.joinable())
                worker_ = std::thread([this] { run(); });
        }
        changed_.notify_all();
        return S_OK;
    }

    // Fires what is due, then sleeps until the next due time or a change.
    void run() {
        std::unique_lock guard(lock_);
        while (!ending_) {
            REFERENCE_TIME next = INT64_MAX;
            const REFERENCE_TIME t = now();
            for (auto it = advises_.begin(); it != advises_.end();) {
                Advise& a = it->second;
                if (a.due <= t) {
                    if (a.period == 0) {
                        // Signalled with lock_ held: once Unadvise has returned, its handle is not
                        // touched again.
                        SetEvent(a.handle);
                        it = advises_.erase(it);
                        continue;
                    }
                    ReleaseSemaphore(a.handle, 1, nullptr);
                    // Moves past t in whole periods, keeping the phase: due 100, period 40 and t
                    // 190 give (90 / 40 + 1) * 40 = 120, so 220 is next. The missed times 140 and
                    // 180 share the one release.
                    a.due += ((t - a.due) / a.period + 1) * a.period;
                }
                next = std::min(next, a.due);
                ++it;
            }
            if (next == INT64_MAX)
                changed_.wait(guard);
            else // a far time is looked at again within the hour
                changed_.wait_until(guard, Clock::time_point(Units(std::min(next, t + kHour))));
        }
    }

    std::mutex lock_;
    std::condition_variable changed_;
    std::map<DWORD_PTR, Advise> advises_;
    DWORD_PTR next_cookie_ = 1;
    bool ending_ = false;
    std::thread worker_;
};

} // namespace

IReferenceClock* make_system_clock() {
    return new SystemClock;
}

} // namespace velm::dshow
