/* OLE Automation functions: BSTR, VARIANT and type libraries. */
#pragma once

#include "oaidl.h"

typedef enum tagREGKIND { REGKIND_DEFAULT = 0, REGKIND_REGISTER = 1, REGKIND_NONE = 2 } REGKIND;

VELM_EXTERN_C_BEGIN

/* A BSTR carries its length in bytes in the four bytes before its first character. */
VELM_API BSTR WINAPI SysAllocString(const OLECHAR* psz);
VELM_API BSTR WINAPI SysAllocStringLen(const OLECHAR* strIn, UINT ui);
VELM_API void WINAPI SysFreeString(BSTR bstrString);
VELM_API UINT WINAPI SysStringLen(BSTR pbstr);
VELM_API UINT WINAPI SysStringByteLen(BSTR bstr);

VELM_API void WINAPI VariantInit(VARIANTARG* pvarg);
VELM_API HRESULT WINAPI VariantClear(VARIANTARG* pvarg);
VELM_API HRESULT WINAPI VariantCopy(VARIANTARG* pvargDest, const VARIANTARG* pvargSrc);

#define VARIANT_ALPHABOOL 0x02
/* Between empty, the numbers, VT_BOOL and VT_BSTR (decimal text in the C locale): integers
 * are rounded half to even, a value out of the target's range gives DISP_E_OVERFLOW, text
 * that is no number DISP_E_TYPEMISMATCH. VT_BOOL becomes "-1"/"0", or "True"/"False" with
 * VARIANT_ALPHABOOL. pvargDest may be pvargSrc. */
VELM_API HRESULT WINAPI VariantChangeType(VARIANTARG* pvargDest, const VARIANTARG* pvarSrc,
                                          USHORT wFlags, VARTYPE vt);

/* szFile names a module that exports its type library (see velm/com/typelib.h). REGKIND_REGISTER
 * (and REGKIND_DEFAULT) write HKCR\TypeLib\{LIBID}\<major>.<minor> and HKCR\Interface\{IID} for
 * each interface; REGKIND_NONE only loads. */
VELM_API HRESULT WINAPI LoadTypeLibEx(LPCOLESTR szFile, REGKIND regkind, ITypeLib** pptlib);
VELM_API HRESULT WINAPI LoadTypeLib(LPCOLESTR szFile, ITypeLib** pptlib);
VELM_API HRESULT WINAPI UnRegisterTypeLib(REFGUID libID, WORD wVerMajor, WORD wVerMinor, LCID lcid,
                                          SYSKIND syskind);

VELM_EXTERN_C_END
