/*
 * Keeps framework objects alive behind numeric handles and ends them in a fixed order. The handle
 * table holds an owning reference to each registered object, while parents and children point at
 * each other with plain pointers. register_object assigns the handle, then applies the attributes
 * and links the parent; API calls turn the handle back into an object through resolve_object.
 * delete_object ends a whole subtree and retire_handle a single object, and both remember the
 * handle value so that later use can be told from a value never issued. The table lock and the
 * tree lock are separate, and neither is held while driver callbacks run.
 */
#include "wdf_object.h"

#include "checker.h"
#include "wdf_device.h"

#include <cstdlib>
#include <cstring>
#include <deque>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace velm::kernel {
namespace {

// A multiple of 16, so that a context keeps the 16-byte alignment of its block.
// WdfObjectContextGetObject steps back by the same distance, written there as a literal; the two
// must change together.
constexpr size_t kContextHeader = 16; // the owning handle sits before each context
constexpr size_t kRetiredHandlesKept = 1 << 16;

// The lock guards every field. Handle values start at 0x1000 and rise by 0x10 (0x1000, 0x1010,
// ...) and are not reused, so a stale handle cannot come to name a newer object. Zero is never
// issued.
struct HandleTable {
    std::mutex lock;
    std::unordered_map<uintptr_t, std::shared_ptr<WdfObject>> objects;
    std::unordered_set<uintptr_t> retired;
    std::deque<uintptr_t> retired_order;
    uintptr_t next = 0x1000;
};

// Allocated on first use and never destroyed, so handles can still be looked up while other static
// objects are being torn down at exit.
HandleTable& table() {
    static auto* t = new HandleTable;
    return *t;
}

// The caller holds t.lock. The set answers lookups and the deque gives the age: when entry 65537
// arrives, the oldest is forgotten, and its handle is from then on reported as invalid rather than
// as used after its end.
void remember_retired(HandleTable& t, uintptr_t value) {
    t.retired.insert(value);
    t.retired_order.push_back(value);
    if (t.retired_order.size() > kRetiredHandlesKept) {
        t.retired.erase(t.retired_order.front());
        t.retired_order.pop_front();
    }
}

} // namespace

// Guards the parent and child links and the deleted flag when objects are registered or deleted.
std::recursive_mutex& object_tree_lock() {
    static auto* m = new std::recursive_mutex;
    return *m;
}

WdfObject::~WdfObject() {
    // The stored pointer is the one drivers see, past the header; free needs the start of the
    // block.
    for (auto& c : contexts_)
        std::free(static_cast<char*>(c.memory) - kContextHeader);
}

// Walks up from the object itself, so a device finds itself. An object whose chain of parents
// holds no device, such as one placed directly under the driver, gives nullptr.
Device* WdfObject::owning_device() {
    for (WdfObject* o = this; o; o = o->parent)
        if (o->type == WdfType::Device)
            return static_cast<Device*>(o);
    return nullptr;
}

void* WdfObject::add_context(PCWDF_OBJECT_CONTEXT_TYPE_INFO info, size_t size_override) {
    size_t size = size_override ? size_override : info->ContextSize;
    // Adds the header and rounds up to a multiple of 16, as aligned_alloc expects. A context of 20
    // bytes needs 36 and gets 48.
    size_t total = (kContextHeader + size + 15) & ~size_t(15);
    auto* block = static_cast<char*>(std::aligned_alloc(16, total));
    if (!block)
        return nullptr;
    std::memset(block, 0, total);
    // The handle must be assigned by now, because it is copied into the header and not updated
    // later.
    std::memcpy(block, &handle, sizeof(handle));
    contexts_.push_back({info->ContextName ? info->ContextName : "", block + kContextHeader});
    return block + kContextHeader;
}

// Contexts are matched by name, not by the address of the type info, so separate type infos with
// equal names find the same context. A missing name counts as the empty one.
void* WdfObject::find_context(PCWDF_OBJECT_CONTEXT_TYPE_INFO info) {
    // Looked up on every context access: no copy of the name.
    std::string_view name = info && info->ContextName ? info->ContextName : "";
    for (auto& c : contexts_)
        if (c.name == name)
            return c.memory;
    return nullptr;
}

void WdfObject::add_callbacks(const WDF_OBJECT_ATTRIBUTES& attributes) {
    if (attributes.EvtCleanupCallback || attributes.EvtDestroyCallback)
        callbacks_.push_back({attributes.EvtCleanupCallback, attributes.EvtDestroyCallback});
}

void WdfObject::run_callbacks() {
    // Moving the list out first means a callback that leads back here finds nothing left to run,
    // which keeps each callback to one call.
    std::vector<Callbacks> callbacks = std::move(callbacks_);
    callbacks_.clear();
    for (const Callbacks& c : callbacks)
        if (c.cleanup)
            c.cleanup(handle);
    for (const Callbacks& c : callbacks)
        if (c.destroy)
            c.destroy(handle);
}

NTSTATUS register_object(const std::shared_ptr<WdfObject>& object,
                         PWDF_OBJECT_ATTRIBUTES attributes, WdfObject* default_parent) {
    auto& t = table();
    {
        // The handle has to exist before the attributes are applied, since add_context copies it
        // into each context. The table's reference is what keeps the object alive once the
        // creating function returns.
        std::lock_guard guard(t.lock);
        uintptr_t value = t.next;
        t.next += 0x10;
        object->handle = reinterpret_cast<WDFOBJECT>(value);
        t.objects.emplace(value, object);
    }
    WdfObject* parent = default_parent;
    if (attributes) {
        object->add_callbacks(*attributes);
        object->scope = attributes->SynchronizationScope;
        object->level = attributes->ExecutionLevel;
        if (attributes->ParentObject) {
            parent = resolve_object(attributes->ParentObject, "object attributes ParentObject");
            if (!parent) {
                // The object is already in the table, so a failure must undo that through
                // delete_object; letting the caller drop its pointer would not be enough.
                delete_object(object.get());
                return STATUS_INVALID_PARAMETER;
            }
        }
        if (attributes->ContextTypeInfo &&
            !object->add_context(attributes->ContextTypeInfo, attributes->ContextSizeOverride)) {
            delete_object(object.get());
            return STATUS_INSUFFICIENT_RESOURCES;
        }
    }
    if (parent) {
        std::lock_guard guard(object_tree_lock());
        object->parent = parent;
        parent->children.push_back(object.get());
    }
    return STATUS_SUCCESS;
}

// The result is a plain pointer that adds no reference; a caller that needs the object beyond its
// deletion must take its own through shared_from_this. A null handle is reported like any other
// unknown value.
WdfObject* resolve_object(WDFOBJECT handle, const char* api) {
    auto& t = table();
    uintptr_t value = reinterpret_cast<uintptr_t>(handle);
    bool retired;
    {
        std::lock_guard guard(t.lock);
        auto it = t.objects.find(value);
        if (it != t.objects.end())
            return it->second.get();
        retired = t.retired.count(value) != 0;
    }
    report(test::ReportKind::BadHandle,
           std::string(api) +
               (retired ? ": handle used after its object ended" : ": invalid framework handle"));
    return nullptr;
}

void retire_handle(WDFOBJECT handle) {
    auto& t = table();
    uintptr_t value = reinterpret_cast<uintptr_t>(handle);
    std::shared_ptr<WdfObject> object;
    {
        std::lock_guard guard(t.lock);
        auto it = t.objects.find(value);
        if (it == t.objects.end())
            return;
        // This reference keeps the object alive through its callbacks and past the erase below. It
        // is released after the guard, so the destructor does not run under the table lock.
        object = it->second;
    }
    object->run_callbacks();
    std::lock_guard guard(t.lock);
    t.objects.erase(value);
    remember_retired(t, value);
}

bool handle_retired(WDFOBJECT handle) {
    auto& t = table();
    std::lock_guard guard(t.lock);
    return t.retired.count(reinterpret_cast<uintptr_t>(handle)) != 0;
}

void delete_object(WdfObject* object) {
    std::shared_ptr<WdfObject> keep = object->shared_from_this();
    std::vector<WdfObject*> children;
    {
        std::lock_guard guard(object_tree_lock());
        // A second call, including one from the object's own teardown or callbacks, ends here.
        if (object->deleted)
            return;
        object->deleted = true;
        // Works on a copy because each child removes itself from this list as it is deleted. The
        // copy is walked backwards, so the newest child goes first.
        children = object->children;
    }
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        delete_object(*it);
    // No lock is held here, since teardown can wait for other threads: a work item waits for its
    // running callback, which may itself create or delete objects. The handle still resolves until
    // the end of this function.
    object->teardown();
    object->run_callbacks();
    {
        std::lock_guard guard(object_tree_lock());
        if (object->parent) {
            auto& siblings = object->parent->children;
            std::erase(siblings, object);
            object->parent = nullptr;
        }
    }
    auto& t = table();
    std::lock_guard guard(t.lock);
    uintptr_t value = reinterpret_cast<uintptr_t>(object->handle);
    t.objects.erase(value);
    remember_retired(t, value);
}

void reset_object_table() {
    // Declared before the guard, so the objects are destroyed after the table is unlocked; a
    // destructor that needs the table would otherwise deadlock. No cleanup or destroy callbacks
    // run here, and next keeps its value so that old handles stay unmatched.
    std::unordered_map<uintptr_t, std::shared_ptr<WdfObject>> old;
    auto& t = table();
    std::lock_guard guard(t.lock);
    old.swap(t.objects);
    t.retired.clear();
    t.retired_order.clear();
}

} // namespace velm::kernel

using namespace velm::kernel;

PVOID NTAPI WdfObjectGetTypedContextWorker(WDFOBJECT Handle,
                                           PCWDF_OBJECT_CONTEXT_TYPE_INFO TypeInfo) {
    WdfObject* object = resolve_object(Handle, "WdfObjectGetTypedContext");
    return object ? object->find_context(TypeInfo) : nullptr;
}

NTSTATUS NTAPI WdfObjectAllocateContext(WDFOBJECT Handle, PWDF_OBJECT_ATTRIBUTES ContextAttributes,
                                        PVOID* Context) {
    WdfObject* object = resolve_object(Handle, "WdfObjectAllocateContext");
    if (!object || !ContextAttributes || !ContextAttributes->ContextTypeInfo)
        return STATUS_INVALID_PARAMETER;
    // An object holds one context per name; asking for a second leaves the first untouched.
    if (object->find_context(ContextAttributes->ContextTypeInfo))
        return STATUS_OBJECT_NAME_EXISTS;
    void* memory = object->add_context(ContextAttributes->ContextTypeInfo,
                                       ContextAttributes->ContextSizeOverride);
    if (!memory)
        return STATUS_INSUFFICIENT_RESOURCES;
    // Added only once the memory exists, so a failed call leaves no callbacks behind.
    object->add_callbacks(*ContextAttributes);
    if (Context)
        *Context = memory;
    return STATUS_SUCCESS;
}

// Accepts only pointers handed out by add_context, as it reads the handle from the header in front
// of them without consulting the table.
WDFOBJECT NTAPI WdfObjectContextGetObject(PVOID ContextPointer) {
    WDFOBJECT handle;
    std::memcpy(&handle, static_cast<char*>(ContextPointer) - 16, sizeof(handle));
    return handle;
}

void NTAPI WdfObjectDelete(WDFOBJECT Object) {
    if (WdfObject* object = resolve_object(Object, "WdfObjectDelete"))
        delete_object(object);
}

// Checks the handle and reports a bad one, but keeps no count: a reference does not delay a
// deletion.
void NTAPI WdfObjectReferenceActual(WDFOBJECT Handle, PVOID, LONG, PCHAR) {
    resolve_object(Handle, "WdfObjectReference");
}

void NTAPI WdfObjectDereferenceActual(WDFOBJECT Handle, PVOID, LONG, PCHAR) {
    resolve_object(Handle, "WdfObjectDereference");
}
