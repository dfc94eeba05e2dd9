// Framework objects: the handle table, parent/child trees, contexts and deletion.
#pragma once

#include "wdf.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace velm::kernel {

class Device;

enum class WdfType {
    Driver,
    Device,
    Queue,
    Request,
    FileObject,
    Interrupt,
    DmaEnabler,
    DmaTransaction,
    CommonBuffer,
    Timer,
    WorkItem,
    SpinLock,
    WaitLock,
    Memory,
    String,
    ResourceList,
};

class WdfObject : public std::enable_shared_from_this<WdfObject> {
public:
    explicit WdfObject(WdfType type) : type(type) {}
    virtual ~WdfObject();
    WdfObject(const WdfObject&) = delete;
    WdfObject& operator=(const WdfObject&) = delete;

    const WdfType type;
    WDFOBJECT handle = nullptr;
    WdfObject* parent = nullptr;
    std::vector<WdfObject*> children; // guarded by object_tree_lock()
    WDF_SYNCHRONIZATION_SCOPE scope = WdfSynchronizationScopeInheritFromParent;
    WDF_EXECUTION_LEVEL level = WdfExecutionLevelInheritFromParent;
    bool deleted = false;

    // The device this object belongs to (itself for a device), or nullptr.
    Device* owning_device();
    void* add_context(PCWDF_OBJECT_CONTEXT_TYPE_INFO info, size_t size_override);
    void* find_context(PCWDF_OBJECT_CONTEXT_TYPE_INFO info);
    // Keeps the cleanup and destroy callbacks of the attributes the object was created with, or
    // of a context added later.
    void add_callbacks(const WDF_OBJECT_ATTRIBUTES& attributes);
    // Runs every cleanup callback, then every destroy callback, each once: those given at
    // creation first, then those of the contexts added later in the order they were added.
    void run_callbacks();

    // Type-specific teardown before the cleanup callback (stop timers, flush work items).
    virtual void teardown() {}

private:
    struct Context {
        std::string name;
        void* memory;
    };
    struct Callbacks {
        PFN_WDF_OBJECT_CONTEXT_CLEANUP cleanup;
        PFN_WDF_OBJECT_CONTEXT_DESTROY destroy;
    };
    std::vector<Context> contexts_;
    std::vector<Callbacks> callbacks_;
};

std::recursive_mutex& object_tree_lock();

// Enters the object into the handle table; applies attributes (context, callbacks, parent).
NTSTATUS register_object(const std::shared_ptr<WdfObject>& object,
                         PWDF_OBJECT_ATTRIBUTES attributes, WdfObject* default_parent);
// The object behind a handle, or nullptr (a bad handle is reported).
WdfObject* resolve_object(WDFOBJECT handle, const char* api);
// Deletes children first, runs cleanup and destroy callbacks and drops the handle.
void delete_object(WdfObject* object);
// Ends an object that leaves without a deletion (a completed request): runs its callbacks while
// the handle still resolves, then drops the handle; later use of the handle is reported as a use
// after completion.
void retire_handle(WDFOBJECT handle);
// True when the handle was retired (not simply unknown).
bool handle_retired(WDFOBJECT handle);

template <class T> T* resolve_as(void* handle, const char* api) {
    return dynamic_cast<T*>(resolve_object(static_cast<WDFOBJECT>(handle), api));
}

// Clears the handle table (kernel shutdown).
void reset_object_table();

} // namespace velm::kernel
