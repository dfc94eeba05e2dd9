/* Object interfaces the system uses: persistence, streams, monikers and their enumerators. Each
 * interface declares the methods the system calls. */
#pragma once

#include "unknwn.h"

DEFINE_GUID(IID_IPersist, 0x0000010C, 0x0000, 0x0000, 0xC0, 0, 0, 0, 0, 0, 0, 0x46);
DEFINE_GUID(IID_ISequentialStream, 0x0C733A30, 0x2A1C, 0x11CE, 0xAD, 0xE5, 0x00, 0xAA, 0x00, 0x44,
            0x77, 0x3D);
DEFINE_GUID(IID_IStream, 0x0000000C, 0x0000, 0x0000, 0xC0, 0, 0, 0, 0, 0, 0, 0x46);
DEFINE_GUID(IID_IBindCtx, 0x0000000E, 0x0000, 0x0000, 0xC0, 0, 0, 0, 0, 0, 0, 0x46);
DEFINE_GUID(IID_IMoniker, 0x0000000F, 0x0000, 0x0000, 0xC0, 0, 0, 0, 0, 0, 0, 0x46);
DEFINE_GUID(IID_IEnumMoniker, 0x00000102, 0x0000, 0x0000, 0xC0, 0, 0, 0, 0, 0, 0, 0x46);

/* Methods take virtual table slots in the order they are declared, after the three of IUnknown.
   Moving or inserting one changes the binary interface for every caller and implementer. */
struct IPersist : public IUnknown {
    STDMETHOD(GetClassID)(CLSID* pClassID) PURE;
};

struct ISequentialStream : public IUnknown {
    STDMETHOD(Read)(void* pv, ULONG cb, ULONG* pcbRead) PURE;
    STDMETHOD(Write)(const void* pv, ULONG cb, ULONG* pcbWritten) PURE;
};

/* Values for dwOrigin of IStream::Seek. */
typedef enum tagSTREAM_SEEK {
    STREAM_SEEK_SET = 0,
    STREAM_SEEK_CUR = 1,
    STREAM_SEEK_END = 2,
} STREAM_SEEK;

/* Inherits Read and Write, so their slots come before Seek. */
struct IStream : public ISequentialStream {
    /* The move is signed, so a negative one goes back from the current position or the end; the
       resulting position is unsigned. */
    STDMETHOD(Seek)(LARGE_INTEGER dlibMove, DWORD dwOrigin, ULARGE_INTEGER* plibNewPosition) PURE;
    STDMETHOD(SetSize)(ULARGE_INTEGER libNewSize) PURE;
    STDMETHOD(Commit)(DWORD grfCommitFlags) PURE;
};
typedef IStream* LPSTREAM;

/* Bind contexts carry no options here; callers pass NULL or one from CreateBindCtx. */
struct IBindCtx : public IUnknown {};
typedef IBindCtx* LPBC;

struct IMoniker : public IUnknown {
    STDMETHOD(BindToObject)
    (IBindCtx* pbc, IMoniker* pmkToLeft, REFIID riidResult, void** ppvResult) PURE;
    STDMETHOD(BindToStorage)(IBindCtx* pbc, IMoniker* pmkToLeft, REFIID riid, void** ppvObj) PURE;
    /* By COM convention the callee allocates the name with CoTaskMemAlloc and the caller frees it
       with CoTaskMemFree. */
    STDMETHOD(GetDisplayName)(IBindCtx* pbc, IMoniker* pmkToLeft, LPOLESTR* ppszDisplayName) PURE;
};
typedef IMoniker* LPMONIKER;

struct IEnumMoniker : public IUnknown {
    /* Fewer than celt monikers is a success too, S_FALSE, so test for S_OK when looping. The
       caller releases each moniker it gets. */
    STDMETHOD(Next)(ULONG celt, IMoniker** rgelt, ULONG* pceltFetched) PURE;
    STDMETHOD(Skip)(ULONG celt) PURE;
    STDMETHOD(Reset)() PURE;
    STDMETHOD(Clone)(IEnumMoniker** ppenum) PURE;
};

VELM_EXTERN_C_BEGIN
VELM_API HRESULT WINAPI CreateBindCtx(DWORD reserved, LPBC* ppbc);
VELM_EXTERN_C_END
