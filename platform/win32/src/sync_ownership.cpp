// Which thread owns which mutexes, so that a thread's end abandons them.
#include "sync_internal.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

namespace velm::win32 {
namespace {

using OwnedList = std::vector<std::shared_ptr<Ownable>>;

// Guarded by the dispatcher lock.
std::unordered_map<DWORD, OwnedList>& owned() {
    // Allocated once and not destroyed, so threads that end during process exit can still reach
    // it.
    static auto* map = new std::unordered_map<DWORD, OwnedList>;
    return *map;
}

} // namespace

DWORD Ownable::release(DWORD tid) {
    // Declared outside the locked block so that the list's reference, perhaps the last one, is
    // dropped after unlocking.
    std::shared_ptr<Ownable> reference;
    {
        std::lock_guard lock(dispatcher_lock());
        if (owner_ != tid)
            return ERROR_NOT_OWNER;
        if (!give_back(tid, reference))
            return ERROR_SUCCESS;
    }
    notify_waiters();
    return ERROR_SUCCESS;
}

// Drops every level at once, however deep. The ownership list is not touched, because
// abandon_owned has already taken the entry out.
void Ownable::abandon(DWORD) {
    owner_ = 0;
    count_ = 0;
    on_abandoned();
}

void Ownable::take_first(DWORD tid) {
    owner_ = tid;
    count_ = 1;
    // The list's reference keeps a held mutex alive even after its last handle is closed.
    note_owned(tid, std::static_pointer_cast<Ownable>(shared_from_this()));
}

bool Ownable::give_back(DWORD tid, std::shared_ptr<Ownable>& reference) {
    // From 2 levels the count falls to 1 and the thread stays owner; from 1 it falls to 0 and
    // ownership ends. The count is unsigned, so the caller must have checked ownership first.
    if (--count_ > 0)
        return false;
    owner_ = 0;
    reference = note_released(tid, this);
    on_released();
    return true;
}

void note_owned(DWORD tid, std::shared_ptr<Ownable> object) {
    owned()[tid].push_back(std::move(object));
}

std::shared_ptr<Ownable> note_released(DWORD tid, const Ownable* object) {
    auto it = owned().find(tid);
    if (it == owned().end())
        return nullptr;
    auto& list = it->second;
    auto pos = std::find_if(list.begin(), list.end(),
                            [object](const auto& entry) { return entry.get() == object; });
    if (pos == list.end())
        return nullptr;
    // Moved out before the erase, which would otherwise destroy the reference under the lock.
    auto reference = std::move(*pos);
    list.erase(pos);
    if (list.empty())
        owned().erase(it);
    return reference;
}

void abandon_owned(DWORD tid) {
    OwnedList list;
    {
        std::lock_guard lock(dispatcher_lock());
        auto it = owned().find(tid);
        if (it == owned().end())
            return;
        // The entry is removed and its objects abandoned under one hold of the lock, so no waiter
        // sees a half-finished state.
        list = std::move(it->second);
        owned().erase(it);
        for (auto& object : list)
            object->abandon(tid);
    }
    notify_waiters();
    // `list` drops its references here, outside the lock.
}

} // namespace velm::win32
