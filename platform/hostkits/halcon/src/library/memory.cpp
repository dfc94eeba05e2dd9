// Memory a module takes from the host for lists the host frees: HXAlloc, HXAllocMemCheck and the
// defaults list of HFgGetDefaults.
#include "library.h"

#include <cstdlib>
#include <cstring>

namespace velm::halcon {
namespace {

// Common path of HXAlloc and HXAllocMemCheck. The request is recorded before it is checked, so
// refused ones appear among the calls too.
HAcqErr allocate(Allocation call, void** memory) {
    auto& s = library::state();
    std::lock_guard guard(s.lock);
    // Read before call is moved into the record list.
    const size_t size = call.size;
    library::record(s.calls.allocations, std::move(call));
    if (!memory || size == 0)
        return HACQ_ERR_PARAMETER;
    *memory = std::malloc(size);
    if (!*memory)
        return HACQ_ERR_NO_MEMORY;
    // Noted so that free_memory accepts the block later.
    s.memory.insert(*memory);
    return HACQ_OK;
}

// The defaults of a class record of either layout, NULL for a record of another version.
const Hcpar* defaults_of(const void* fg_class) {
    // The version is the first field in both layouts, so it can be read before it is known which
    // of the two the record has.
    int32_t version = 0;
    std::memcpy(&version, fg_class, sizeof version);
    if (version == 4)
        return static_cast<const HAcqClassV4*>(fg_class)->defaults;
    if (version == 3)
        return static_cast<const HAcqClassV3*>(fg_class)->defaults;
    return nullptr;
}

} // namespace

// Frees only blocks noted in memory. Null, a foreign pointer or a block already freed gives false,
// and as the entry is erased under the lock, only one of two threads freeing the same block goes
// on to free it.
bool free_memory(void* memory) {
    auto& s = library::state();
    {
        std::lock_guard guard(s.lock);
        if (!memory || s.memory.erase(memory) == 0)
            return false;
    }
    std::free(memory);
    return true;
}

} // namespace velm::halcon

using velm::halcon::Allocation;

HAcqErr HXAlloc(HAcqProc proc_id, size_t size, void** memory) {
    return velm::halcon::allocate(Allocation{false, proc_id, size, {}, 0, 0}, memory);
}

HAcqErr HXAllocMemCheck(HAcqProc proc_id, size_t size, const char* file, int32_t line, int32_t tag,
                        void** memory) {
    return velm::halcon::allocate(Allocation{true, proc_id, size, file ? file : "", line, tag},
                                  memory);
}

HAcqErr HFgGetDefaults(HAcqProc /*proc_id*/, HAcqClass* fg_class, Hcpar** values,
                       int32_t* num_values) {
    const Hcpar* defaults = fg_class ? velm::halcon::defaults_of(fg_class) : nullptr;
    // A class record of a version other than 3 or 4 ends here as a null one does, with the outputs
    // untouched.
    if (!defaults || !values || !num_values)
        return HACQ_ERR_PARAMETER;
    void* list = std::malloc(sizeof(Hcpar) * HACQ_NUM_DEFAULTS);
    if (!list)
        return HACQ_ERR_NO_MEMORY;
    // The caller gets a list of its own to free, but the copy is shallow: text entries still point
    // to the interface's strings.
    std::memcpy(list, defaults, sizeof(Hcpar) * HACQ_NUM_DEFAULTS);
    {
        auto& s = velm::halcon::library::state();
        // Held for the insertion only; the allocation and the copy need no shared state.
        std::lock_guard guard(s.lock);
        s.memory.insert(list);
    }
    *values = static_cast<Hcpar*>(list);
    *num_values = HACQ_NUM_DEFAULTS;
    return HACQ_OK;
}
