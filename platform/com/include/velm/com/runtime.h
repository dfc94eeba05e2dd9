// What the layers above and tests add to the COM runtime: the built-in class table and the
// creation-failure switch.
#pragma once

#include <unknwn.h>

namespace velm::com {

// A class the process serves without registration, asked after the classes registered with
// CoRegisterClassObject and before the registry. A later entry for the same class replaces the
// earlier one; nullptr removes it.
VELM_API void set_builtin_class(REFCLSID clsid, LPFNGETCLASSOBJECT get_class_object);

namespace test {
// CoGetClassObject and CoCreateInstance of the class answer hr (a failure) until cleared.
VELM_API void fail_creation(REFCLSID clsid, HRESULT hr);
VELM_API void clear_creation_failures();
// In-process servers loaded by CoGetClassObject and still held.
VELM_API size_t loaded_server_count();
} // namespace test

} // namespace velm::com
