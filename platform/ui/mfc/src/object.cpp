/*
 * Answers run-time type questions through CRuntimeClass records that are compared by address.
 * IsKindOf fetches the object's record and IsDerivedFrom follows the base links from it until they
 * end at CObject. Both down-casts rest on that test.
 */
#include "velm/mfc/object.h"

CObject* CRuntimeClass::CreateObject() const {
    return m_pfnCreateObject ? m_pfnCreateObject() : nullptr;
}

// The walk starts at this class itself, so a class counts as derived from itself.
BOOL CRuntimeClass::IsDerivedFrom(const CRuntimeClass* pBaseClass) const {
    for (const CRuntimeClass* c = this; c;
         c = c->m_pfnGetBaseClass ? c->m_pfnGetBaseClass() : nullptr)
        if (c == pBaseClass)
            return TRUE;
    return FALSE;
}

CRuntimeClass* PASCAL CObject::GetThisClass() {
    static CRuntimeClass runtime_class = {"CObject", int(sizeof(CObject)), 0xFFFF, nullptr,
                                          nullptr};
    return &runtime_class;
}

CRuntimeClass* CObject::GetRuntimeClass() const {
    return GetThisClass();
}

BOOL CObject::IsKindOf(const CRuntimeClass* pClass) const {
    return GetRuntimeClass()->IsDerivedFrom(pClass);
}

CObject* AFXAPI AfxDynamicDownCast(CRuntimeClass* pClass, CObject* pObject) {
    return pObject && pObject->IsKindOf(pClass) ? pObject : nullptr;
}

CObject* AFXAPI AfxStaticDownCast(CRuntimeClass* pClass, CObject* pObject) {
    // Checked only in builds that keep assert; elsewhere the pointer comes back untested.
    assert(!pObject || pObject->IsKindOf(pClass));
    (void)pClass;
    return pObject;
}
