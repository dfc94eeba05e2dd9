// Internals shared by the synchronisation objects: owned objects and their abandonment, handle
// resolution for waits, and the in-process object namespace.
#pragma once

#include "velm/win32/sync.h"
#include "velm/win32/text.h"

#include "handleapi.h"

#include <condition_variable>
#include <functional>
#include <optional>
#include <string>

namespace velm::win32 {

std::condition_variable& dispatcher_cv();

// A mutex: owned by one thread at a time, recursively; released by its owner, abandoned when
// the owner ends. Owner and count are guarded by the dispatcher lock.
class Ownable : public Waitable {
public:
    // ERROR_SUCCESS, or ERROR_NOT_OWNER when `tid` does not own it.
    DWORD release(DWORD tid);
    // On the ending owner thread, with the dispatcher lock held.
    void abandon(DWORD tid);

protected:
    // The rest run with the dispatcher lock held.
    bool owned_by(DWORD tid) const { return owner_ == tid; }
    bool unowned() const { return owner_ == 0; }
    void take_again() { ++count_; }
    void take_first(DWORD tid);
    // Gives up one level of `tid`'s ownership; true when it was the last. The ownership list's
    // reference moves to `reference`, for the caller to drop after unlocking.
    bool give_back(DWORD tid, std::shared_ptr<Ownable>& reference);
    DWORD levels() const { return count_; }

    // Ownership has ended by a release, or by the end of the owner thread.
    virtual void on_released() = 0;
    virtual void on_abandoned() = 0;

private:
    DWORD owner_ = 0;
    DWORD count_ = 0;
};

// With the dispatcher lock held: `tid` took `object` / gave it up.
void note_owned(DWORD tid, std::shared_ptr<Ownable> object);
// Returns the list's reference so that the caller drops it after unlocking.
std::shared_ptr<Ownable> note_released(DWORD tid, const Ownable* object);
// On an ending thread: every object it still owns becomes abandoned.
void abandon_owned(DWORD tid);

// The waitable a handle names; the current-thread pseudo handle names the calling thread.
std::shared_ptr<Waitable> lookup_waitable(HANDLE handle);

// A kernel-object name without its "Global\" or "Local\" prefix. Sets the last error and returns
// nullopt for names Windows refuses (another backslash, longer than MAX_PATH).
std::optional<std::u16string> object_name(std::u16string_view name);
// The same for the Open functions, which need a name (ERROR_INVALID_PARAMETER without one).
std::optional<std::u16string> required_object_name(const WCHAR* name);

// The in-process namespace of named events and semaphores: the live object called `name`, or
// the one `make` returns, registered under that name. `existed` tells which.
std::shared_ptr<Waitable> find_or_add_named(const std::u16string& name,
                                            const std::function<std::shared_ptr<Waitable>()>& make,
                                            bool& existed);
std::shared_ptr<Waitable> find_named(const std::u16string& name);

// CreateEvent/CreateSemaphore: a handle to a new object, or to the existing object of that name
// (last error ERROR_ALREADY_EXISTS; ERROR_INVALID_HANDLE when that name has another type).
template <class T, class Make> HANDLE create_object_handle(const WCHAR* name, Make make) {
    if (!name || !*name) {
        HANDLE handle = insert_handle(make());
        if (handle)
            SetLastError(ERROR_SUCCESS);
        return handle;
    }
    auto key = object_name(wview(name));
    if (!key)
        return nullptr;
    bool existed = false;
    auto object = find_or_add_named(*key, make, existed);
    if (!std::dynamic_pointer_cast<T>(object)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    HANDLE handle = insert_handle(std::move(object));
    if (handle)
        SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return handle;
}

// OpenEvent and the like: a new handle to the named object of type T.
template <class T> HANDLE open_object_handle(const WCHAR* name) {
    auto key = required_object_name(name);
    if (!key)
        return nullptr;
    auto object = find_named(*key);
    if (!object) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    if (!std::dynamic_pointer_cast<T>(object)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return insert_handle(std::move(object));
}

} // namespace velm::win32
