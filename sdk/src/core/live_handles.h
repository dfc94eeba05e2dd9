// The objects behind the handles the library gave out and that were not closed yet. An export
// works on the object only through the reference a lookup gave it: a handle that names no live
// object (closed, or garbage) is never dereferenced, and a close on another thread does not free
// the object under a running call.
#pragma once

#include <memory>
#include <mutex>
#include <unordered_map>

namespace orvsdi {

template <class T> class LiveHandles {
public:
    // Gives the object a handle, its address, that holds it; `release` runs when its last
    // reference goes. NULL, after `release` ran, when there is no memory for the entry.
    template <class Release> void* Add(T* object, Release release) noexcept {
        try {
            std::shared_ptr<T> held(object, release);
            std::lock_guard guard(lock_);
            live_[object] = std::move(held);
            return object;
        } catch (...) {
            return nullptr;
        }
    }
    // The object of a live handle, or NULL.
    std::shared_ptr<T> Find(const void* handle) const {
        std::lock_guard guard(lock_);
        const auto it = live_.find(handle);
        return it == live_.end() ? nullptr : it->second;
    }
    // Ends the handle; the object goes with the last reference. NULL for a handle not live.
    std::shared_ptr<T> Remove(const void* handle) {
        std::lock_guard guard(lock_);
        const auto it = live_.find(handle);
        if (it == live_.end())
            return nullptr;
        std::shared_ptr<T> object = std::move(it->second);
        live_.erase(it);
        return object;
    }

private:
    mutable std::mutex lock_;
    std::unordered_map<const void*, std::shared_ptr<T>> live_;
};

} // namespace orvsdi
