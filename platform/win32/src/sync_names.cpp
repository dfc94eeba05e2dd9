// Kernel-object names, and the in-process namespace of named events and semaphores.
#include "sync_internal.h"

#include <map>

namespace velm::win32 {
namespace {

// Reduces object names to a common key and maps each key to its live event or semaphore. The
// prefix is dropped, so "Global\x", "Local\x" and "x" all mean the same object. The map holds weak
// references: it does not keep an object alive, and a name becomes free once its object is gone.
constexpr size_t kMaxName = 260;

struct Namespace {
    std::mutex lock;
    std::map<std::u16string, std::weak_ptr<Waitable>> objects;
};

Namespace& names() {
    // Allocated once and not destroyed, so it stays usable by threads still running while the
    // process exits.
    static auto* n = new Namespace;
    return *n;
}

// The caller holds n.lock. An expired entry is erased on the way and reported as absent.
std::shared_ptr<Waitable> live(Namespace& n, const std::u16string& name) {
    auto it = n.objects.find(name);
    if (it == n.objects.end())
        return nullptr;
    auto object = it->second.lock();
    if (!object)
        n.objects.erase(it);
    return object;
}

} // namespace

std::optional<std::u16string> object_name(std::u16string_view name) {
    for (std::u16string_view prefix : {u"Global\\", u"Local\\"}) {
        if (name.starts_with(prefix)) {
            name.remove_prefix(prefix.size());
            // One prefix at most is removed: "Global\Local\x" leaves "Local\x", which the
            // backslash check refuses.
            break;
        }
    }
    if (name.size() > kMaxName) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return std::nullopt;
    }
    if (name.find(u'\\') != name.npos) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return std::nullopt;
    }
    return std::u16string(name);
}

std::optional<std::u16string> required_object_name(const WCHAR* name) {
    if (!name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return std::nullopt;
    }
    return object_name(wview(name));
}

std::shared_ptr<Waitable> find_or_add_named(const std::u16string& name,
                                            const std::function<std::shared_ptr<Waitable>()>& make,
                                            bool& existed) {
    auto& n = names();
    // Held across make, so two threads creating the same name cannot both register an object. make
    // must therefore not call back into this namespace.
    std::lock_guard lock(n.lock);
    if (auto object = live(n, name)) {
        existed = true;
        return object;
    }
    existed = false;
    auto object = make();
    n.objects[name] = object;
    return object;
}

std::shared_ptr<Waitable> find_named(const std::u16string& name) {
    auto& n = names();
    std::lock_guard lock(n.lock);
    return live(n, name);
}

} // namespace velm::win32
