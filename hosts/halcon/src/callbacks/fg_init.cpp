// FGInit, the module's one export: the slot table emptied and the class record filled.
#include "callbacks.h"

#include "slots/slots.h"

namespace hvelmora {
namespace {

// Value-initialised first, so the bytes the value does not cover are zero. The type must name the
// member just written, because a reader picks l, d or s of par by it.
Hcpar integer(int64_t value) {
    Hcpar par{};
    par.par.l = value;
    par.type = HACQ_PAR_INT;
    return par;
}

Hcpar real(double value) {
    Hcpar par{};
    par.par.d = value;
    par.type = HACQ_PAR_DOUBLE;
    return par;
}

// Keeps the pointer and copies no characters, so the text must outlive the class record; the
// callers here pass literals.
Hcpar text(const char* value) {
    Hcpar par{};
    par.par.s = value;
    par.type = HACQ_PAR_STRING;
    return par;
}

// Writes the head, the callbacks and the defaults, and leaves the instance entries alone;
// request_instance links the first of them to its slot later.
void fill(HAcqClass& record) {
    record.version = HACQ_INTERFACE_VERSION;
    record.enabled = 1;
    record.open_instances = 0;
    record.max_instances = kSlotCount;
    record.request_instance = request_instance;
    record.open = open_instance;
    record.close = close_instance;
    record.grab = grab_images;
    record.grab_start = grab_start;
    record.grab_async = grab_async;
    record.grab_region = grab_region;
    record.grab_region_async = grab_region_async;
    record.info = info;
    record.set_param = set_param;
    record.get_param = get_param;
    record.set_table = set_table;
    record.get_table = get_table;
    // The position is the meaning: value i goes to defaults[i], so text("gray") lands at index 8.
    // A missing value would not stop the build but leave a zeroed entry at the end.
    const Hcpar defaults[HACQ_NUM_DEFAULTS] = {integer(1),   integer(1), integer(0), integer(0),
                                               integer(0),   integer(0), integer(2), integer(8),
                                               text("gray"), real(1.0),  integer(0), text("auto"),
                                               text("0"),    integer(0), integer(0)};
    for (int i = 0; i < HACQ_NUM_DEFAULTS; ++i)
        record.defaults[i] = defaults[i];
}

} // namespace
} // namespace hvelmora

VELM_EXTERN_C VELM_API HAcqErr FGInit(HAcqProc /*proc_id*/, HAcqClass* fg_class) {
    if (!fg_class)
        return HACQ_ERR_PARAMETER;
    // After the null check, so a refused call leaves the slots and the remembered record
    // untouched.
    hvelmora::reset_slots();
    hvelmora::fill(*fg_class);
    // Needed by request_instance, which answers nullptr while no class record is remembered, and
    // by info query 3.
    hvelmora::remember_class_record(fg_class);
    return HACQ_OK;
}
