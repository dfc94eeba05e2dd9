// The entries the interface does not offer, and the parameter entries, which change nothing.
#include "callbacks.h"

namespace hvelmora {

// The parameters stay unnamed because none is read: a null instance gets the same answer as an
// open one.
HAcqErr grab_start(HAcqProc, HAcqInstance*, double) {
    return HACQ_ERR_NOT_SUPPORTED;
}

HAcqErr grab_async(HAcqProc, HAcqInstance*, HAcqImage*, int32_t*, double) {
    return HACQ_ERR_NOT_SUPPORTED;
}

HAcqErr grab_region(HAcqProc, HAcqInstance*, HAcqImage*, int32_t*, void**) {
    return HACQ_ERR_NOT_SUPPORTED;
}

HAcqErr grab_region_async(HAcqProc, HAcqInstance*, HAcqImage*, int32_t*, void**, double) {
    return HACQ_ERR_NOT_SUPPORTED;
}

// Accepts any name and value without storing them, so a later get_param cannot give them back.
HAcqErr set_param(HAcqProc, HAcqInstance*, const char*, Hcpar*, int32_t) {
    return HACQ_OK;
}

// Answers success without writing the values or their count; the caller's memory keeps what it
// held before.
HAcqErr get_param(HAcqProc, HAcqInstance*, const char*, Hcpar*, int32_t*) {
    return HACQ_OK;
}

HAcqErr set_table(HAcqProc, HAcqInstance*, const char*, const Hcpar*, int32_t) {
    return HACQ_ERR_NOT_SUPPORTED;
}

HAcqErr get_table(HAcqProc, HAcqInstance*, const char*, Hcpar**, int32_t*) {
    return HACQ_ERR_NOT_SUPPORTED;
}

} // namespace hvelmora
