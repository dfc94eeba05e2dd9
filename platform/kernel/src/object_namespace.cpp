/*
 * Maps upper-cased names to links or devices in one process-wide table, with the device interfaces
 * in a list beside it, both under one lock. Resolving a path looks up ever shorter leading parts
 * of it, replaces a link by its target and starts again, and ends at a device with the rest of the
 * path as the file name. Enabling an interface enters its link in the same table, so interface
 * paths and plain links are resolved the same way; disabling takes the entry out.
 */
#include "object_namespace.h"

#include "velm_crt.h"

#include <cstdio>
#include <map>
#include <mutex>

namespace velm::kernel {
namespace {

// A non-empty target marks a link. A device is held weakly, so its name does not keep it alive and
// may outlast it.
struct Entry {
    std::u16string target;        // a link's target
    std::weak_ptr<Device> device; // or the named device
};

// A disabled interface stays in the list, which keeps its place in the order; only its name leaves
// the table.
struct InterfaceEntry {
    GUID guid;
    std::u16string link;
    std::u16string target;
    bool enabled = false;
};

struct Namespace {
    std::mutex lock;
    // The transparent comparison lets a string_view be looked up without building a string.
    std::map<std::u16string, Entry, std::less<>> names;
    std::vector<InterfaceEntry> interfaces;
};

// Allocated once and not deleted, so the table is still usable while static objects are destroyed
// at exit.
Namespace& ns() {
    static auto* n = new Namespace;
    return *n;
}

std::u16string upper(std::u16string_view s) {
    std::u16string out(s);
    for (auto& c : out)
        c = towupper(c);
    return out;
}

// "\DosDevices\X", "\GLOBAL??\X" and "\??\X" are one name.
std::u16string canonical(std::u16string_view name) {
    std::u16string u = upper(name);
    for (std::u16string_view prefix : {u"\\DOSDEVICES\\", u"\\GLOBAL??\\"})
        if (u.starts_with(prefix))
            return u"\\??\\" + u.substr(prefix.size());
    return u;
}

// The canonical names of a path's leading parts, from one conversion of the whole path: a
// leading part's canonical name is the same part of the path's canonical name, once past a
// replaced prefix (before its end, only the case changes).
class CanonicalParts {
public:
    explicit CanonicalParts(std::u16string_view path)
        : upper_(upper(path)), canonical_(canonical(path)),
          shift_(static_cast<ptrdiff_t>(upper_.size()) -
                 static_cast<ptrdiff_t>(canonical_.size())) {}

    // The canonical name of path.substr(0, length).
    std::u16string_view leading(size_t length) const {
        const auto replaced = static_cast<size_t>(shift_ > 0 ? shift_ + 4 : 0);
        if (length < replaced)
            return std::u16string_view(upper_).substr(0, length);
        return std::u16string_view(canonical_).substr(0, length - static_cast<size_t>(shift_));
    }

private:
    std::u16string upper_;
    std::u16string canonical_;
    ptrdiff_t shift_; // characters the replaced prefix was longer than "\??\"
};

} // namespace

NTSTATUS namespace_add_link(const std::u16string& name, const std::u16string& target) {
    auto& n = ns();
    std::lock_guard guard(n.lock);
    auto key = canonical(name);
    // A link does not replace an existing name, while namespace_add_device overwrites one.
    if (n.names.count(key))
        return STATUS_OBJECT_NAME_COLLISION;
    n.names[key] = Entry{target, {}};
    return STATUS_SUCCESS;
}

NTSTATUS namespace_remove_link(const std::u16string& name) {
    auto& n = ns();
    std::lock_guard guard(n.lock);
    auto it = n.names.find(canonical(name));
    // An empty target means a device, which cannot be removed as a link.
    if (it == n.names.end() || it->second.target.empty())
        return STATUS_OBJECT_NAME_NOT_FOUND;
    n.names.erase(it);
    return STATUS_SUCCESS;
}

void namespace_add_device(const std::u16string& name, const std::shared_ptr<Device>& device) {
    auto& n = ns();
    std::lock_guard guard(n.lock);
    n.names[canonical(name)] = Entry{{}, device};
}

void namespace_remove_device(const std::u16string& name) {
    auto& n = ns();
    std::lock_guard guard(n.lock);
    n.names.erase(canonical(name));
}

NTSTATUS namespace_resolve(const std::u16string& path, Resolved* out) {
    auto& n = ns();
    std::lock_guard guard(n.lock);
    std::u16string current = path; // case kept: the driver sees the file name as opened
    // At most eight rounds, so links that lead to each other end in "not found" instead of looping
    // forever.
    for (int depth = 0; depth < 8; depth++) {
        bool followed = false;
        const CanonicalParts parts(current);
        for (size_t end = current.size(); end > 0;) {
            auto it = n.names.find(parts.leading(end));
            if (it != n.names.end()) {
                std::u16string rest = current.substr(end);
                if (!it->second.target.empty()) {
                    current = it->second.target + rest;
                    followed = true;
                    break;
                }
                // An expired device ends the search; shorter parts of the path are not tried.
                out->device = it->second.device.lock();
                if (!out->device)
                    return STATUS_OBJECT_NAME_NOT_FOUND;
                out->remainder = rest;
                return STATUS_SUCCESS;
            }
            // Cuts before the last backslash, so a match ends at a component: "\a\bc" is tried as
            // "\a\bc", then "\a", but not as "\a\b". The leading backslash alone is not looked up.
            size_t pos = current.rfind(u'\\', end - 1);
            if (pos == std::u16string::npos || pos == 0)
                break;
            end = pos;
        }
        if (!followed)
            return STATUS_OBJECT_NAME_NOT_FOUND;
    }
    return STATUS_OBJECT_NAME_NOT_FOUND;
}

std::u16string nt_path_of_user_path(std::u16string_view path) {
    if (path.starts_with(u"\\\\?\\") || path.starts_with(u"\\\\.\\"))
        return u"\\??\\" + std::u16string(path.substr(4));
    return std::u16string(path);
}

std::u16string guid_text(const GUID& g) {
    // The text is 38 characters and a terminator, so it fits; being ASCII, it widens character by
    // character.
    char text[40];
    snprintf(text, sizeof(text), "{%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x}", g.Data1,
             g.Data2, g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4],
             g.Data4[5], g.Data4[6], g.Data4[7]);
    return std::u16string(text, text + strlen(text));
}

std::u16string interface_register(const GUID& guid, const std::u16string& instance_path,
                                  const std::u16string& reference, const std::u16string& target) {
    std::u16string link = u"\\??\\" + instance_path + u"#" + guid_text(guid);
    if (!reference.empty())
        link += u"\\" + reference;
    auto& n = ns();
    std::lock_guard guard(n.lock);
    // Registering a link again, in whatever case, updates its target but keeps the first spelling,
    // the position and the enabled state.
    for (auto& e : n.interfaces)
        if (upper(e.link) == upper(link)) {
            e.target = target;
            return e.link;
        }
    n.interfaces.push_back({guid, link, target, false});
    return link;
}

bool interface_set_state(const std::u16string& link, bool enabled, GUID* guid,
                         std::u16string* user_path) {
    auto& n = ns();
    std::lock_guard guard(n.lock);
    for (auto& e : n.interfaces) {
        // An interface already in the wanted state is passed over, so false means unknown or
        // unchanged, and the outputs are then left untouched.
        if (upper(e.link) != upper(link) || e.enabled == enabled)
            continue;
        e.enabled = enabled;
        auto key = canonical(e.link);
        if (enabled)
            n.names[key] = Entry{e.target, {}};
        else
            n.names.erase(key);
        *guid = e.guid;
        *user_path = u"\\\\?\\" + e.link.substr(4);
        return true;
    }
    return false;
}

std::vector<win32::DeviceInterfaceEntry> interface_list(const GUID& guid, bool present_only) {
    auto& n = ns();
    std::lock_guard guard(n.lock);
    std::vector<win32::DeviceInterfaceEntry> out;
    for (auto& e : n.interfaces)
        if (e.guid == guid && (e.enabled || !present_only))
            out.push_back({u"\\\\?\\" + e.link.substr(4), e.enabled});
    return out;
}

void namespace_reset() {
    auto& n = ns();
    std::lock_guard guard(n.lock);
    n.names.clear();
    n.interfaces.clear();
}

} // namespace velm::kernel
