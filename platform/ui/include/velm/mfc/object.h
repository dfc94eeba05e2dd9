// CObject and run-time class information: class names, IsKindOf and creation by class.
#pragma once

#include "velm/mfc/base.h"

// Gives classes a run-time descriptor and links it to the descriptor of the base class. DECLARE_*
// goes in the class body and the matching IMPLEMENT_* in one source file, which defines
// GetThisClass for a class known by name and the virtual GetRuntimeClass for an object whose type
// is not known. The cast macros hand the target's descriptor and the object to AfxDynamicDownCast
// or AfxStaticDownCast, then cast the CObject pointer that comes back.
class CObject;

struct VELM_API CRuntimeClass {
    LPCSTR m_lpszClassName;
    int m_nObjectSize;
    UINT m_wSchema;
    // Null for a class implemented with IMPLEMENT_DYNAMIC; IMPLEMENT_DYNCREATE stores the class's
    // own static CreateObject here.
    CObject* (*m_pfnCreateObject)();
    // A function, not a pointer to the base's descriptor, so filling in one descriptor does not
    // depend on the base's being ready first.
    CRuntimeClass* (*m_pfnGetBaseClass)();

    // A new object of the class, or null when the class cannot be created by name.
    CObject* CreateObject() const;
    BOOL IsDerivedFrom(const CRuntimeClass* pBaseClass) const;
};

class VELM_API CObject {
public:
    virtual ~CObject() = default;
    static CRuntimeClass* PASCAL GetThisClass();
    virtual CRuntimeClass* GetRuntimeClass() const;
    BOOL IsKindOf(const CRuntimeClass* pClass) const;
    virtual void AssertValid() const {}

protected:
    CObject() = default;
    CObject(const CObject&) = default;
    CObject& operator=(const CObject&) = default;
};

#define RUNTIME_CLASS(class_name) (class_name::GetThisClass())

// Leaves public access in force: members written after it are public until the next access
// specifier.
#define DECLARE_DYNAMIC(class_name)                                                                \
public:                                                                                            \
    static CRuntimeClass* PASCAL GetThisClass();                                                   \
    CRuntimeClass* GetRuntimeClass() const override;

#define DECLARE_DYNCREATE(class_name)                                                              \
    DECLARE_DYNAMIC(class_name)                                                                    \
    static CObject* PASCAL CreateObject();

// The descriptor is a function-local static, so classes in different source files need no
// initialization order, and repeated calls return the same address.
#define VELM_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, pfnNew)                           \
    CRuntimeClass* PASCAL class_name::GetThisClass() {                                             \
        static CRuntimeClass runtime_class = {#class_name, int(sizeof(class_name)), 0xFFFF,        \
                                              pfnNew, &base_class_name::GetThisClass};             \
        return &runtime_class;                                                                     \
    }                                                                                              \
    CRuntimeClass* class_name::GetRuntimeClass() const {                                           \
        return class_name::GetThisClass();                                                         \
    }

#define IMPLEMENT_DYNAMIC(class_name, base_class_name)                                             \
    VELM_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, nullptr)

// Needs a default constructor, which may be protected because CreateObject is a member. The object
// comes from new, so whoever receives it has to delete it.
#define IMPLEMENT_DYNCREATE(class_name, base_class_name)                                           \
    CObject* PASCAL class_name::CreateObject() {                                                   \
        return new class_name;                                                                     \
    }                                                                                              \
    VELM_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, &class_name::CreateObject)

#define STATIC_DOWNCAST(class_name, object)                                                        \
    (static_cast<class_name*>(AfxStaticDownCast(RUNTIME_CLASS(class_name), object)))
#define DYNAMIC_DOWNCAST(class_name, object)                                                       \
    (static_cast<class_name*>(AfxDynamicDownCast(RUNTIME_CLASS(class_name), object)))

VELM_API CObject* AFXAPI AfxDynamicDownCast(CRuntimeClass* pClass, CObject* pObject);
VELM_API CObject* AFXAPI AfxStaticDownCast(CRuntimeClass* pClass, CObject* pObject);
