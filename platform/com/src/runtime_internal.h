// Pieces of the runtime that CoGetClassObject puts together.
#pragma once

#include <objbase.h>

namespace velm::com {

// CoInitialize(Ex) was called on this thread more often than CoUninitialize.
bool thread_initialized();

// The class object of a class registered in the process (CoRegisterClassObject, then the
// built-in table); REGDB_E_CLASSNOTREG when the process knows no such class.
HRESULT process_class_object(REFCLSID clsid, REFIID riid, void** ppv);

// The class object from the in-process server named by HKCR\CLSID\{clsid}\InprocServer32.
HRESULT server_class_object(REFCLSID clsid, REFIID riid, void** ppv);

// The class object of a system class, from the media layer's module, which is loaded for it;
// REGDB_E_CLASSNOTREG when the module is not there or does not serve the class.
HRESULT system_class_object(REFCLSID clsid, REFIID riid, void** ppv);

// The failure the test switch set for the class, or S_OK.
HRESULT forced_creation_failure(REFCLSID clsid);

} // namespace velm::com
