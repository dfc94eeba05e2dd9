// A module's type library: a static description the module exports in place of a TYPELIB
// resource. LoadTypeLibEx loads the module and asks it with VelmTypeLib.
#pragma once

#include <oaidl.h>

typedef enum VELM_TYPEKIND {
    VELM_TKIND_INTERFACE = 0,
    VELM_TKIND_RECORD = 1,
    VELM_TKIND_COCLASS = 2,
} VELM_TYPEKIND;

// A method or property of an interface, a field of a record, or an interface of a coclass.
typedef struct VELM_TYPEMEMBER {
    LPCOLESTR name;
    LPCOLESTR type; // the IDL type text ("INT", "float", "ColorSpaceConverter*")
    LPCOLESTR help;
} VELM_TYPEMEMBER;

typedef struct VELM_TYPEINFO_DESC {
    VELM_TYPEKIND kind;
    GUID guid; // GUID_NULL for a record
    LPCOLESTR name;
    LPCOLESTR help;
    const VELM_TYPEMEMBER* members;
    UINT member_count;
} VELM_TYPEINFO_DESC;

typedef struct VELM_TYPELIB_DESC {
    GUID libid;
    WORD major;
    WORD minor;
    LCID lcid;
    LPCOLESTR name;
    LPCOLESTR help;
    const VELM_TYPEINFO_DESC* types;
    UINT type_count;
} VELM_TYPELIB_DESC;

typedef const VELM_TYPELIB_DESC*(STDMETHODCALLTYPE* LPFNVELMTYPELIB)(void);

// Exports the module's type library description.
#define VELM_TYPELIB(description)                                                                  \
    VELM_EXTERN_C VELM_API const VELM_TYPELIB_DESC* VelmTypeLib(void) {                            \
        return &(description);                                                                     \
    }
