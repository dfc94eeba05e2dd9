// The callbacks FGInit installs in the class record.
#pragma once

#include "hacq.h"

namespace hvelmora {

// Declares the entries through which the image acquisition runtime drives this interface, each
// with the id of the calling procedure first. Apart from request_instance, which returns the
// instance record itself, they report through HAcqErr; info is the one that takes no instance.
HAcqInstance* request_instance(HAcqProc proc_id, int32_t* slot);
HAcqErr open_instance(HAcqProc proc_id, HAcqInstance* instance);
HAcqErr close_instance(HAcqProc proc_id, HAcqInstance* instance);
HAcqErr grab_images(HAcqProc proc_id, HAcqInstance* instance, HAcqImage* images,
                    int32_t* num_images);
HAcqErr info(HAcqProc proc_id, int32_t query, const char** text, Hcpar** values,
             int32_t* num_values);

// The entries the interface does not offer (HACQ_ERR_NOT_SUPPORTED), and the parameter
// entries, which accept every name and change nothing (HACQ_OK).
HAcqErr grab_start(HAcqProc proc_id, HAcqInstance* instance, double max_delay);
HAcqErr grab_async(HAcqProc proc_id, HAcqInstance* instance, HAcqImage* images, int32_t* num_images,
                   double max_delay);
HAcqErr grab_region(HAcqProc proc_id, HAcqInstance* instance, HAcqImage* images,
                    int32_t* num_images, void** region);
HAcqErr grab_region_async(HAcqProc proc_id, HAcqInstance* instance, HAcqImage* images,
                          int32_t* num_images, void** region, double max_delay);
// As any name is accepted, HACQ_OK does not tell the caller that a parameter exists or was set.
HAcqErr set_param(HAcqProc proc_id, HAcqInstance* instance, const char* name, Hcpar* values,
                  int32_t num_values);
// The count goes by pointer here, by value in set_param.
HAcqErr get_param(HAcqProc proc_id, HAcqInstance* instance, const char* name, Hcpar* values,
                  int32_t* num_values);
HAcqErr set_table(HAcqProc proc_id, HAcqInstance* instance, const char* name, const Hcpar* table,
                  int32_t num_entries);
// Takes a pointer to the table pointer, where set_table takes a const table to read.
HAcqErr get_table(HAcqProc proc_id, HAcqInstance* instance, const char* name, Hcpar** table,
                  int32_t* num_entries);

} // namespace hvelmora
