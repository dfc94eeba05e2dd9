/* The media layer's interfaces: media types, pins, filters, allocators, samples, graphs, the
 * capture graph builder, device enumeration and the configuration interfaces of capture and
 * compression filters. Each interface declares the methods the system calls. */
#pragma once

#include "amvideo.h"
#include "mmreg.h"
#include "uuids.h"
#include "vfwmsgs.h"

#include <objbase.h>
#include <ocidl.h>

/* Pastes IID_ before the interface name, so the first argument must be spelled exactly like the
   interface for IID_IPin and the like to exist. */
#define VELM_DSHOW_IID(name, l, w1, w2, b1, b2, b3, b4, b5, b6, b7, b8)                            \
    DEFINE_GUID(IID_##name, l, w1, w2, b1, b2, b3, b4, b5, b6, b7, b8)

VELM_DSHOW_IID(IPin, 0x56A86891, 0x0AD4, 0x11CE, 0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70);
VELM_DSHOW_IID(IEnumPins, 0x56A86892, 0x0AD4, 0x11CE, 0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7,
               0x70);
VELM_DSHOW_IID(IEnumFilters, 0x56A86893, 0x0AD4, 0x11CE, 0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7,
               0x70);
VELM_DSHOW_IID(IBaseFilter, 0x56A86895, 0x0AD4, 0x11CE, 0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7,
               0x70);
VELM_DSHOW_IID(IReferenceClock, 0x56A86897, 0x0AD4, 0x11CE, 0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B,
               0xA7, 0x70);
VELM_DSHOW_IID(IMediaFilter, 0x56A86899, 0x0AD4, 0x11CE, 0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7,
               0x70);
VELM_DSHOW_IID(IMediaSample, 0x56A8689A, 0x0AD4, 0x11CE, 0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7,
               0x70);
VELM_DSHOW_IID(IMemAllocator, 0x56A8689C, 0x0AD4, 0x11CE, 0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7,
               0x70);
VELM_DSHOW_IID(IMemInputPin, 0x56A8689D, 0x0AD4, 0x11CE, 0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7,
               0x70);
VELM_DSHOW_IID(IFilterGraph, 0x56A8689F, 0x0AD4, 0x11CE, 0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7,
               0x70);
VELM_DSHOW_IID(IMediaEventSink, 0x56A868A2, 0x0AD4, 0x11CE, 0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B,
               0xA7, 0x70);
VELM_DSHOW_IID(IQualityControl, 0x56A868A5, 0x0AD4, 0x11CE, 0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B,
               0xA7, 0x70);
VELM_DSHOW_IID(IGraphBuilder, 0x56A868A9, 0x0AD4, 0x11CE, 0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7,
               0x70);
VELM_DSHOW_IID(IEnumMediaTypes, 0x89C31040, 0x846B, 0x11CE, 0x97, 0xD3, 0x00, 0xAA, 0x00, 0x55,
               0x59, 0x5A);
VELM_DSHOW_IID(IMediaSample2, 0x36B73884, 0xC2C8, 0x11CF, 0x8B, 0x46, 0x00, 0x80, 0x5F, 0x6C, 0xEF,
               0x60);
VELM_DSHOW_IID(IFilterGraph2, 0x36B73882, 0xC2C8, 0x11CF, 0x8B, 0x46, 0x00, 0x80, 0x5F, 0x6C, 0xEF,
               0x60);
VELM_DSHOW_IID(ICaptureGraphBuilder2, 0x93E5A4E0, 0x2D50, 0x11D2, 0xAB, 0xFA, 0x00, 0xA0, 0xC9,
               0xC6, 0xE3, 0x8D);
VELM_DSHOW_IID(ICreateDevEnum, 0x29840822, 0x5B84, 0x11D0, 0xBD, 0x3B, 0x00, 0xA0, 0xC9, 0x11, 0xCE,
               0x86);
VELM_DSHOW_IID(IFilterMapper2, 0xB79BB0B0, 0x33C1, 0x11D1, 0xAB, 0xE1, 0x00, 0xA0, 0xC9, 0x05, 0xF3,
               0x75);
VELM_DSHOW_IID(IAMStreamConfig, 0xC6E13340, 0x30AC, 0x11D0, 0xA1, 0x8C, 0x00, 0xA0, 0xC9, 0x11,
               0x89, 0x56);
VELM_DSHOW_IID(IAMVideoCompression, 0xC6E13343, 0x30AC, 0x11D0, 0xA1, 0x8C, 0x00, 0xA0, 0xC9, 0x11,
               0x89, 0x56);
VELM_DSHOW_IID(IAMDroppedFrames, 0xC6E13344, 0x30AC, 0x11D0, 0xA1, 0x8C, 0x00, 0xA0, 0xC9, 0x11,
               0x89, 0x56);
VELM_DSHOW_IID(IKsPropertySet, 0x31EFAC30, 0x515C, 0x11D0, 0xA9, 0xAA, 0x00, 0xAA, 0x00, 0x61, 0xBE,
               0x93);
VELM_DSHOW_IID(IFileSinkFilter, 0xA2104830, 0x7C70, 0x11CF, 0x8B, 0xCE, 0x00, 0xAA, 0x00, 0xA3,
               0xF1, 0xA6);
VELM_DSHOW_IID(IFileSinkFilter2, 0x00855B90, 0xCE1B, 0x11D0, 0xBD, 0x4F, 0x00, 0xA0, 0xC9, 0x11,
               0xCE, 0x86);
VELM_DSHOW_IID(IAMVfwCompressDialogs, 0xD8D715A3, 0x6E5E, 0x11D0, 0xB3, 0xF0, 0x00, 0xAA, 0x00,
               0x37, 0x61, 0xC5);
VELM_DSHOW_IID(IConfigAviMux, 0x5ACD6AA0, 0xF482, 0x11CE, 0x8B, 0x67, 0x00, 0xAA, 0x00, 0xA3, 0xF1,
               0xA6);
VELM_DSHOW_IID(IConfigInterleaving, 0xBEE3D220, 0x157B, 0x11D0, 0xBD, 0x23, 0x00, 0xA0, 0xC9, 0x11,
               0xCE, 0x86);
VELM_DSHOW_IID(IAMTimecodeReader, 0x9B496CE1, 0x811B, 0x11CF, 0x8C, 0x77, 0x00, 0xAA, 0x00, 0x6B,
               0x68, 0x14);
VELM_DSHOW_IID(IAMBufferNegotiation, 0x56ED71A0, 0xAF5F, 0x11D0, 0xB3, 0xF0, 0x00, 0xAA, 0x00, 0x37,
               0x61, 0xC5);

/* formattype says which structure pbFormat points to, and cbFormat gives its length. Check both
   before casting pbFormat, since a shorter block would be read past its end. Copying the struct by
   assignment shares pbFormat and pUnk between two owners, so a deep copy needs its own block and
   its own reference. Padding after formattype and after cbFormat brings the size to 88. */
typedef struct _AMMediaType {
    GUID majortype;
    GUID subtype;
    /* When TRUE, lSampleSize holds the size of a sample; otherwise that field is not to be relied
       on. */
    BOOL bFixedSizeSamples;
    BOOL bTemporalCompression;
    ULONG lSampleSize;
    GUID formattype;
    IUnknown* pUnk;
    ULONG cbFormat;
    BYTE* pbFormat; /* CoTaskMemAlloc'ed */
} AM_MEDIA_TYPE;
static_assert(sizeof(AM_MEDIA_TYPE) == 88, "AM_MEDIA_TYPE has its 64-bit Windows size");

typedef enum _PinDirection { PINDIR_INPUT = 0, PINDIR_OUTPUT = 1 } PIN_DIRECTION;
/* A graph passes through State_Paused on the way between stopped and running, so filters get ready
   in Pause and not in Run. */
typedef enum _FilterState { State_Stopped = 0, State_Paused = 1, State_Running = 2 } FILTER_STATE;

#define MAX_PIN_NAME 128
#define MAX_FILTER_NAME 128

struct IBaseFilter;
struct IFilterGraph;
struct IEnumMediaTypes;

/* Whoever calls QueryPinInfo must release pFilter when it is not NULL, or the filter stays alive
   after the graph is gone. */
typedef struct _PinInfo {
    IBaseFilter* pFilter; /* holds a reference */
    PIN_DIRECTION dir;
    WCHAR achName[MAX_PIN_NAME];
} PIN_INFO;

/* pGraph is NULL for a filter outside a graph, so test it before releasing it. */
typedef struct _FilterInfo {
    WCHAR achName[MAX_FILTER_NAME];
    IFilterGraph* pGraph; /* holds a reference */
} FILTER_INFO;

/* cbPrefix bytes lie in front of the address a sample hands out and are not part of cbBuffer. The
   alignment applies to the buffer together with its prefix. */
typedef struct _AllocatorProperties {
    long cBuffers;
    long cbBuffer;
    long cbAlign;
    long cbPrefix;
} ALLOCATOR_PROPERTIES;

/* The order of the methods fixes their vtable slots, which compiled filters rely on. Adding,
   removing or moving one shifts the slots after it and sends calls to the wrong method. The same
   holds for the other interfaces here. */
struct IPin : public IUnknown {
    /* Called on the output pin, which then calls ReceiveConnection on its peer. pmt may be NULL or
       partly filled, leaving the pins to settle the rest, while ReceiveConnection gets a complete
       type. */
    STDMETHOD(Connect)(IPin* pReceivePin, const AM_MEDIA_TYPE* pmt) PURE;
    STDMETHOD(ReceiveConnection)(IPin* pConnector, const AM_MEDIA_TYPE* pmt) PURE;
    /* Breaks one side of the connection; the peer needs its own Disconnect call. */
    STDMETHOD(Disconnect)() PURE;
    STDMETHOD(ConnectedTo)(IPin** pPin) PURE;
    /* Fills the caller's struct with a copy whose format block the caller must free. */
    STDMETHOD(ConnectionMediaType)(AM_MEDIA_TYPE* pmt) PURE;
    STDMETHOD(QueryPinInfo)(PIN_INFO* pInfo) PURE;
    STDMETHOD(QueryDirection)(PIN_DIRECTION* pPinDir) PURE;
    /* The string is CoTaskMemAlloc'ed and belongs to the caller. IBaseFilter::FindPin turns it
       back into the pin. */
    STDMETHOD(QueryId)(LPWSTR* Id) PURE;
    /* S_FALSE means no, so compare with S_OK; SUCCEEDED would read a refusal as consent. */
    STDMETHOD(QueryAccept)(const AM_MEDIA_TYPE* pmt) PURE;
    STDMETHOD(EnumMediaTypes)(IEnumMediaTypes** ppEnum) PURE;
    STDMETHOD(QueryInternalConnections)(IPin** apPin, ULONG* nPin) PURE;
    STDMETHOD(EndOfStream)() PURE;
    /* Can arrive while the streaming thread is inside Receive. From here until EndFlush the pin
       refuses samples, so the two calls must come as a pair. */
    STDMETHOD(BeginFlush)() PURE;
    STDMETHOD(EndFlush)() PURE;
    /* Sample times that follow count from tStart. With tStart at 50000000 (5 s), a sample stamped
       10000000 belongs at 6 s of the source. */
    STDMETHOD(NewSegment)(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate) PURE;
};

struct IEnumPins : public IUnknown {
    /* Returns S_FALSE when fewer than cPins were left, even if some were delivered, and those
       still need releasing. pcFetched may be NULL when cPins is 1. */
    STDMETHOD(Next)(ULONG cPins, IPin** ppPins, ULONG* pcFetched) PURE;
    STDMETHOD(Skip)(ULONG cPins) PURE;
    STDMETHOD(Reset)() PURE;
    STDMETHOD(Clone)(IEnumPins** ppEnum) PURE;
};

struct IEnumMediaTypes : public IUnknown {
    /* Each type is CoTaskMemAlloc'ed with its format block (DeleteMediaType frees both). */
    STDMETHOD(Next)(ULONG cMediaTypes, AM_MEDIA_TYPE** ppMediaTypes, ULONG* pcFetched) PURE;
    STDMETHOD(Skip)(ULONG cMediaTypes) PURE;
    STDMETHOD(Reset)() PURE;
    STDMETHOD(Clone)(IEnumMediaTypes** ppEnum) PURE;
};

typedef ULONG_PTR HEVENT;
typedef ULONG_PTR HSEMAPHORE;

struct IReferenceClock : public IUnknown {
    STDMETHOD(GetTime)(REFERENCE_TIME* pTime) PURE;
    /* Fires hEvent once, when the clock reaches baseTime + streamTime: 100000000 + 20000000 means
       at 120000000. */
    STDMETHOD(AdviseTime)
    (REFERENCE_TIME baseTime, REFERENCE_TIME streamTime, HEVENT hEvent,
     DWORD_PTR* pdwAdviseCookie) PURE;
    /* Releases the semaphore once per period until Unadvise is called with the returned cookie. */
    STDMETHOD(AdvisePeriodic)
    (REFERENCE_TIME startTime, REFERENCE_TIME periodTime, HSEMAPHORE hSemaphore,
     DWORD_PTR* pdwAdviseCookie) PURE;
    STDMETHOD(Unadvise)(DWORD_PTR dwAdviseCookie) PURE;
};

struct IMediaFilter : public IPersist {
    STDMETHOD(Stop)() PURE;
    STDMETHOD(Pause)() PURE;
    /* tStart is the clock time at which stream time is zero. A sample stamped 20000000 is due at
       tStart + 20000000, two seconds later. */
    STDMETHOD(Run)(REFERENCE_TIME tStart) PURE;
    /* Success codes matter here: VFW_S_STATE_INTERMEDIATE means the change is still under way, and
       VFW_S_CANT_CUE that a paused filter has no data to offer, as with live capture. */
    STDMETHOD(GetState)(DWORD dwMilliSecsTimeout, FILTER_STATE* State) PURE;
    /* A NULL clock is allowed and means samples are handled as they come, without waiting for
       their times. */
    STDMETHOD(SetSyncSource)(IReferenceClock* pClock) PURE;
    STDMETHOD(GetSyncSource)(IReferenceClock** pClock) PURE;
};

struct IBaseFilter : public IMediaFilter {
    STDMETHOD(EnumPins)(IEnumPins** ppEnum) PURE;
    STDMETHOD(FindPin)(LPCWSTR Id, IPin** ppPin) PURE;
    STDMETHOD(QueryFilterInfo)(FILTER_INFO* pInfo) PURE;
    /* The filter keeps pGraph without a reference, as the graph already holds one on the filter
       and a cycle would keep both alive. A NULL pGraph tells it that it has left the graph. */
    STDMETHOD(JoinFilterGraph)(IFilterGraph* pGraph, LPCWSTR pName) PURE;
    STDMETHOD(QueryVendorInfo)(LPWSTR* pVendorInfo) PURE;
};

struct IEnumFilters : public IUnknown {
    STDMETHOD(Next)(ULONG cFilters, IBaseFilter** ppFilter, ULONG* pcFetched) PURE;
    STDMETHOD(Skip)(ULONG cFilters) PURE;
    STDMETHOD(Reset)() PURE;
    STDMETHOD(Clone)(IEnumFilters** ppEnum) PURE;
};

struct IFilterGraph : public IUnknown {
    /* VFW_S_DUPLICATE_NAME is a success: the filter was added under a changed name, so a later
       search for pName finds another one. */
    STDMETHOD(AddFilter)(IBaseFilter* pFilter, LPCWSTR pName) PURE;
    STDMETHOD(RemoveFilter)(IBaseFilter* pFilter) PURE;
    STDMETHOD(EnumFilters)(IEnumFilters** ppEnum) PURE;
    STDMETHOD(FindFilterByName)(LPCWSTR pName, IBaseFilter** ppFilter) PURE;
    /* Joins exactly these two pins, unlike IGraphBuilder::Connect, which may put further filters
       between them. */
    STDMETHOD(ConnectDirect)(IPin* ppinOut, IPin* ppinIn, const AM_MEDIA_TYPE* pmt) PURE;
    STDMETHOD(Reconnect)(IPin* ppin) PURE;
    STDMETHOD(Disconnect)(IPin* ppin) PURE;
    STDMETHOD(SetDefaultSyncSource)() PURE;
};

struct IGraphBuilder : public IFilterGraph {
    STDMETHOD(Connect)(IPin* ppinOut, IPin* ppinIn) PURE;
    STDMETHOD(Render)(IPin* ppinOut) PURE;
};

struct IFilterGraph2 : public IGraphBuilder {
    STDMETHOD(ReconnectEx)(IPin* ppin, const AM_MEDIA_TYPE* pmt) PURE;
};

/* cbData gives the size of the structure, and GetProperties and SetProperties take a byte count,
   so a caller can pass just the leading fields. tStart and tStop mean something when dwSampleFlags
   has AM_SAMPLE_TIMEVALID and AM_SAMPLE_STOPVALID. pMediaType stays the sample's property and must
   not be freed. */
typedef struct tagAM_SAMPLE2_PROPERTIES {
    DWORD cbData;
    DWORD dwTypeSpecificFlags;
    DWORD dwSampleFlags;
    LONG lActual;
    REFERENCE_TIME tStart;
    REFERENCE_TIME tStop;
    DWORD dwStreamId;
    AM_MEDIA_TYPE* pMediaType;
    BYTE* pbBuffer;
    LONG cbBuffer;
} AM_SAMPLE2_PROPERTIES;

#define AM_SAMPLE_SPLICEPOINT 0x01
#define AM_SAMPLE_PREROLL 0x02
#define AM_SAMPLE_DATADISCONTINUITY 0x04
/* Set together with a media type on the sample; the new format applies from this sample on. */
#define AM_SAMPLE_TYPECHANGED 0x08
#define AM_SAMPLE_TIMEVALID 0x10
#define AM_SAMPLE_TIMEDISCONTINUITY 0x40
#define AM_SAMPLE_FLUSH_ON_PAUSE 0x80
#define AM_SAMPLE_STOPVALID 0x100
#define AM_SAMPLE_ENDOFSTREAM 0x200
#define AM_VIDEO_FLAG_FIELD1FIRST 0x0004

struct IMediaSample : public IUnknown {
    STDMETHOD(GetPointer)(BYTE** ppBuffer) PURE;
    /* The capacity of the buffer. GetActualDataLength tells how much of it is filled, and that is
       the number to use when reading. */
    STDMETHOD_(long, GetSize)() PURE;
    STDMETHOD(GetTime)(REFERENCE_TIME* pTimeStart, REFERENCE_TIME* pTimeEnd) PURE;
    /* The times go in by pointer because NULL has a meaning: it clears the time. */
    STDMETHOD(SetTime)(REFERENCE_TIME* pTimeStart, REFERENCE_TIME* pTimeEnd) PURE;
    /* Answers S_OK for yes and S_FALSE for no, as do IsPreroll and IsDiscontinuity, so SUCCEEDED
       is true for both answers. */
    STDMETHOD(IsSyncPoint)() PURE;
    STDMETHOD(SetSyncPoint)(BOOL bIsSyncPoint) PURE;
    STDMETHOD(IsPreroll)() PURE;
    STDMETHOD(SetPreroll)(BOOL bIsPreroll) PURE;
    STDMETHOD_(long, GetActualDataLength)() PURE;
    STDMETHOD(SetActualDataLength)(long length) PURE;
    /* S_FALSE and a NULL pointer mean the format is unchanged. Otherwise the caller gets a copy to
       free with DeleteMediaType. */
    STDMETHOD(GetMediaType)(AM_MEDIA_TYPE** ppMediaType) PURE;
    STDMETHOD(SetMediaType)(AM_MEDIA_TYPE* pMediaType) PURE;
    STDMETHOD(IsDiscontinuity)() PURE;
    STDMETHOD(SetDiscontinuity)(BOOL bDiscontinuity) PURE;
    /* Positions within the stream, such as frame numbers, and not clock times. */
    STDMETHOD(GetMediaTime)(LONGLONG* pTimeStart, LONGLONG* pTimeEnd) PURE;
    STDMETHOD(SetMediaTime)(LONGLONG* pTimeStart, LONGLONG* pTimeEnd) PURE;
};

struct IMediaSample2 : public IMediaSample {
    STDMETHOD(GetProperties)(DWORD cbProperties, BYTE* pbProperties) PURE;
    STDMETHOD(SetProperties)(DWORD cbProperties, const BYTE* pbProperties) PURE;
};

#define AM_GBF_PREVFRAMESKIPPED 1
#define AM_GBF_NOTASYNCPOINT 2
#define AM_GBF_NOWAIT 4

/* Order of use: SetProperties while decommitted, then Commit, then GetBuffer, and Decommit at the
   end. */
struct IMemAllocator : public IUnknown {
    /* The allocator may settle on other values than requested, so check pActual before relying on
       the buffer size or count. */
    STDMETHOD(SetProperties)(ALLOCATOR_PROPERTIES* pRequest, ALLOCATOR_PROPERTIES* pActual) PURE;
    STDMETHOD(GetProperties)(ALLOCATOR_PROPERTIES* pProps) PURE;
    STDMETHOD(Commit)() PURE;
    /* Wakes threads waiting in GetBuffer with an error. Buffers still held by samples are freed
       when those samples come back. */
    STDMETHOD(Decommit)() PURE;
    /* Blocks while no buffer is free, unless AM_GBF_NOWAIT is given. A filter that keeps samples
       can therefore stall the one that fills them. */
    STDMETHOD(GetBuffer)
    (IMediaSample** ppBuffer, REFERENCE_TIME* pStartTime, REFERENCE_TIME* pEndTime,
     DWORD dwFlags) PURE;
    /* Called by a sample whose last reference has gone; users of a sample call Release on it
       instead. */
    STDMETHOD(ReleaseBuffer)(IMediaSample* pBuffer) PURE;
};

struct IMemInputPin : public IUnknown {
    STDMETHOD(GetAllocator)(IMemAllocator** ppAllocator) PURE;
    /* When bReadOnly is TRUE the receiver must not change samples in place, because the sender may
       still need their contents. */
    STDMETHOD(NotifyAllocator)(IMemAllocator* pAllocator, BOOL bReadOnly) PURE;
    STDMETHOD(GetAllocatorRequirements)(ALLOCATOR_PROPERTIES* pProps) PURE;
    /* S_FALSE tells the sender to stop, although it is a success code. A receiver that keeps the
       sample after returning needs its own reference. */
    STDMETHOD(Receive)(IMediaSample* pSample) PURE;
    /* On an early stop nSamplesProcessed says how many samples were taken, so the sender knows
       where it ended. */
    STDMETHOD(ReceiveMultiple)
    (IMediaSample** pSamples, long nSamples, long* nSamplesProcessed) PURE;
    STDMETHOD(ReceiveCanBlock)() PURE;
};

typedef enum tagQualityMessageType { Famine = 0, Flood = 1 } QualityMessageType;
/* Proportion is in thousandths: 800 asks for 80 percent of the present rate. A positive Late means
   the sample came too late by that much. */
typedef struct tagQuality {
    QualityMessageType Type;
    long Proportion;
    REFERENCE_TIME Late;
    REFERENCE_TIME TimeStamp;
} Quality;

struct IQualityControl : public IUnknown {
    STDMETHOD(Notify)(IBaseFilter* pSelf, Quality q) PURE;
    STDMETHOD(SetSink)(IQualityControl* piqc) PURE;
};

struct IMediaEventSink : public IUnknown {
    STDMETHOD(Notify)(long EventCode, LONG_PTR EventParam1, LONG_PTR EventParam2) PURE;
};

struct IFileSinkFilter : public IUnknown {
    STDMETHOD(SetFileName)(LPCOLESTR pszFileName, const AM_MEDIA_TYPE* pmt) PURE;
    /* The caller frees the file name with CoTaskMemFree, and the format block of pmt as well. */
    STDMETHOD(GetCurFile)(LPOLESTR* ppszFileName, AM_MEDIA_TYPE* pmt) PURE;
};

typedef enum _AM_FILESINK_FLAGS { AM_FILE_OVERWRITE = 0x1 } AM_FILESINK_FLAGS;

struct IFileSinkFilter2 : public IFileSinkFilter {
    STDMETHOD(SetMode)(DWORD dwFlags) PURE;
    STDMETHOD(GetMode)(DWORD* pdwFlags) PURE;
};

/* SetFiltergraph comes before the methods that build, so that they work on the caller's graph. */
struct ICaptureGraphBuilder2 : public IUnknown {
    STDMETHOD(SetFiltergraph)(IGraphBuilder* pfg) PURE;
    STDMETHOD(GetFiltergraph)(IGraphBuilder** ppfg) PURE;
    STDMETHOD(SetOutputFileName)
    (const GUID* pType, LPCOLESTR lpstrFile, IBaseFilter** ppf, IFileSinkFilter** ppSink) PURE;
    /* pfCompressor may be NULL for an uncompressed stream, and a NULL pfRenderer picks a default
       renderer. */
    STDMETHOD(RenderStream)
    (const GUID* pCategory, const GUID* pType, IUnknown* pSource, IBaseFilter* pfCompressor,
     IBaseFilter* pfRenderer) PURE;
    /* num counts from zero among the pins that match the other arguments, so 1 asks for the second
       match. */
    STDMETHOD(FindPin)
    (IUnknown* pSource, PIN_DIRECTION pindir, const GUID* pCategory, const GUID* pType,
     BOOL fUnconnected, int num, IPin** ppPin) PURE;
};

#define CDEF_DEVMON_FILTER 0x2

struct ICreateDevEnum : public IUnknown {
    /* S_FALSE and a NULL enumerator for an empty category. */
    STDMETHOD(CreateClassEnumerator)
    (REFCLSID clsidDeviceClass, IEnumMoniker** ppEnumMoniker, DWORD dwFlags) PURE;
};

typedef struct {
    const CLSID* clsMajorType;
    const CLSID* clsMinorType;
} REGPINTYPES;

typedef struct {
    CLSID clsMedium;
    DWORD dw1;
    DWORD dw2;
} REGPINMEDIUM;

typedef struct {
    LPWSTR strName;
    BOOL bRendered;
    BOOL bOutput;
    BOOL bZero;
    BOOL bMany;
    const CLSID* clsConnectsToFilter;
    const WCHAR* strConnectsToPin;
    UINT nMediaTypes;
    const REGPINTYPES* lpMediaType;
} REGFILTERPINS;

/* These bits carry what REGFILTERPINS keeps in its four BOOL fields. */
#define REG_PINFLAG_B_ZERO 0x1
#define REG_PINFLAG_B_RENDERER 0x2
#define REG_PINFLAG_B_MANY 0x4
#define REG_PINFLAG_B_OUTPUT 0x8

typedef struct {
    DWORD dwFlags;
    UINT cInstances;
    UINT nMediaTypes;
    const REGPINTYPES* lpMediaType;
    UINT nMediums;
    const REGPINMEDIUM* lpMedium;
    const CLSID* clsPinCategory;
} REGFILTERPINS2;

/* dwVersion selects the union member: 1 for cPins and rgPins, 2 for cPins2 and rgPins2. The two
   pin structures differ in layout, so a wrong version makes the array be misread. */
typedef struct {
    DWORD dwVersion;
    DWORD dwMerit;
    union {
        struct {
            ULONG cPins;
            const REGFILTERPINS* rgPins;
        };
        struct {
            ULONG cPins2;
            const REGFILTERPINS2* rgPins2;
        };
    };
} REGFILTER2;
static_assert(sizeof(REGFILTER2) == 24, "REGFILTER2 has its 64-bit Windows size");

/* Automatic connection tries higher merits first and skips filters at MERIT_DO_NOT_USE or below.
   MERIT_SW_COMPRESSOR, 0x100000, is below 0x200000, so a compressor enters a graph when it is
   asked for by name or class. */
#define MERIT_PREFERRED 0x800000
#define MERIT_NORMAL 0x600000
#define MERIT_UNLIKELY 0x400000
#define MERIT_DO_NOT_USE 0x200000
#define MERIT_SW_COMPRESSOR 0x100000
#define MERIT_HW_COMPRESSOR 0x100050

struct IFilterMapper2 : public IUnknown {
    STDMETHOD(CreateCategory)
    (REFCLSID clsidCategory, DWORD dwCategoryMerit, LPCWSTR Description) PURE;
    STDMETHOD(UnregisterFilter)
    (const CLSID* pclsidCategory, LPCOLESTR szInstance, REFCLSID Filter) PURE;
    STDMETHOD(RegisterFilter)
    (REFCLSID clsidFilter, LPCWSTR Name, IMoniker** ppMoniker, const CLSID* pclsidCategory,
     LPCOLESTR szInstance, const REGFILTER2* prf2) PURE;
};

/* Sizes run from a minimum to a maximum in granularity steps: with a minimum width of 160 and a
   step of 16 the next widths are 176 and 192. */
typedef struct _VIDEO_STREAM_CONFIG_CAPS {
    GUID guid;
    ULONG VideoStandard;
    SIZE InputSize;
    SIZE MinCroppingSize;
    SIZE MaxCroppingSize;
    int CropGranularityX;
    int CropGranularityY;
    int CropAlignX;
    int CropAlignY;
    SIZE MinOutputSize;
    SIZE MaxOutputSize;
    int OutputGranularityX;
    int OutputGranularityY;
    int StretchTapsX;
    int StretchTapsY;
    int ShrinkTapsX;
    int ShrinkTapsY;
    /* Intervals are in 100 ns units, so the minimum interval is the highest frame rate: 333333 is
       about 30 frames per second. Four bytes of padding stand before this field. */
    LONGLONG MinFrameInterval;
    LONGLONG MaxFrameInterval;
    LONG MinBitsPerSecond;
    LONG MaxBitsPerSecond;
} VIDEO_STREAM_CONFIG_CAPS;
static_assert(sizeof(VIDEO_STREAM_CONFIG_CAPS) == 128, "VIDEO_STREAM_CONFIG_CAPS has its size");

typedef struct _AUDIO_STREAM_CONFIG_CAPS {
    GUID guid;
    ULONG MinimumChannels;
    ULONG MaximumChannels;
    ULONG ChannelsGranularity;
    ULONG MinimumBitsPerSample;
    ULONG MaximumBitsPerSample;
    ULONG BitsPerSampleGranularity;
    ULONG MinimumSampleFrequency;
    ULONG MaximumSampleFrequency;
    ULONG SampleFrequencyGranularity;
} AUDIO_STREAM_CONFIG_CAPS;
static_assert(sizeof(AUDIO_STREAM_CONFIG_CAPS) == 52, "AUDIO_STREAM_CONFIG_CAPS has its size");

struct IAMStreamConfig : public IUnknown {
    STDMETHOD(SetFormat)(AM_MEDIA_TYPE* pmt) PURE;
    /* The returned type belongs to the caller, who frees it with DeleteMediaType. */
    STDMETHOD(GetFormat)(AM_MEDIA_TYPE** ppmt) PURE;
    /* piSize is the size of the structure GetStreamCaps writes. Compare it with the video or audio
       caps struct before passing one, or the call may write past its end. */
    STDMETHOD(GetNumberOfCapabilities)(int* piCount, int* piSize) PURE;
    STDMETHOD(GetStreamCaps)(int iIndex, AM_MEDIA_TYPE** ppmt, BYTE* pSCC) PURE;
};

typedef enum {
    /* Read through IKsPropertySet::Get; the result is a GUID, so the caller supplies 16 bytes. */
    AMPROPERTY_PIN_CATEGORY = 0,
    AMPROPERTY_PIN_MEDIUM = 1,
} AMPROPERTY_PIN;

#define KSPROPERTY_SUPPORT_GET 1
#define KSPROPERTY_SUPPORT_SET 2

struct IKsPropertySet : public IUnknown {
    STDMETHOD(Set)
    (REFGUID guidPropSet, DWORD dwPropID, LPVOID pInstanceData, DWORD cbInstanceData,
     LPVOID pPropData, DWORD cbPropData) PURE;
    STDMETHOD(Get)
    (REFGUID guidPropSet, DWORD dwPropID, LPVOID pInstanceData, DWORD cbInstanceData,
     LPVOID pPropData, DWORD cbPropData, DWORD* pcbReturned) PURE;
    /* Combines KSPROPERTY_SUPPORT_GET and KSPROPERTY_SUPPORT_SET as bits, so test them with & and
       not with ==. */
    STDMETHOD(QuerySupported)(REFGUID guidPropSet, DWORD dwPropID, DWORD* pTypeSupport) PURE;
};

#define CompressionCaps_CanQuality 0x01
#define CompressionCaps_CanCrunch 0x02
#define CompressionCaps_CanKeyFrame 0x04
#define CompressionCaps_CanBFrame 0x08
#define CompressionCaps_CanWindow 0x10

/* Support varies between compressors. pCapabilities from GetInfo holds the CompressionCaps bits
   that tell which settings have an effect. */
struct IAMVideoCompression : public IUnknown {
    STDMETHOD(put_KeyFrameRate)(long KeyFrameRate) PURE;
    STDMETHOD(get_KeyFrameRate)(long* pKeyFrameRate) PURE;
    STDMETHOD(put_PFramesPerKeyFrame)(long PFramesPerKeyFrame) PURE;
    STDMETHOD(get_PFramesPerKeyFrame)(long* pPFramesPerKeyFrame) PURE;
    /* Runs from 0.0 to 1.0; a negative value asks for the compressor's default. */
    STDMETHOD(put_Quality)(double Quality) PURE;
    STDMETHOD(get_Quality)(double* pQuality) PURE;
    STDMETHOD(put_WindowSize)(DWORDLONG WindowSize) PURE;
    STDMETHOD(get_WindowSize)(DWORDLONG* pWindowSize) PURE;
    STDMETHOD(GetInfo)
    (LPWSTR pszVersion, int* pcbVersion, LPWSTR pszDescription, int* pcbDescription,
     long* pDefaultKeyFrameRate, long* pDefaultPFramesPerKey, double* pDefaultQuality,
     long* pCapabilities) PURE;
    STDMETHOD(OverrideKeyFrame)(long FrameNumber) PURE;
    STDMETHOD(OverrideFrameSize)(long FrameNumber, long Size) PURE;
};

/* The two Query values ask whether a dialog exists and show nothing. */
typedef enum {
    VfwCompressDialog_Config = 0x01,
    VfwCompressDialog_About = 0x02,
    VfwCompressDialog_QueryConfig = 0x04,
    VfwCompressDialog_QueryAbout = 0x08,
} VfwCompressDialogs;

struct IAMVfwCompressDialogs : public IUnknown {
    STDMETHOD(ShowDialog)(int iDialog, HWND hwnd) PURE;
    /* With a NULL pState the call reports the size needed in pcbState, so callers ask twice: once
       for the size and once for the data. */
    STDMETHOD(GetState)(LPVOID pState, int* pcbState) PURE;
    STDMETHOD(SetState)(LPVOID pState, int cbState) PURE;
    STDMETHOD(SendDriverMessage)(int uMsg, long dw1, long dw2) PURE;
};

struct IConfigAviMux : public IUnknown {
    STDMETHOD(SetMasterStream)(LONG iStream) PURE;
    STDMETHOD(GetMasterStream)(LONG* pStream) PURE;
    STDMETHOD(SetOutputCompatibilityIndex)(BOOL fOldIndex) PURE;
    STDMETHOD(GetOutputCompatibilityIndex)(BOOL* pfOldIndex) PURE;
};

typedef enum _InterleavingMode {
    INTERLEAVE_NONE = 0,
    INTERLEAVE_CAPTURE = 1,
    INTERLEAVE_FULL = 2,
    INTERLEAVE_NONE_BUFFERED = 3,
} InterleavingMode;

struct IConfigInterleaving : public IUnknown {
    STDMETHOD(put_Mode)(InterleavingMode mode) PURE;
    STDMETHOD(get_Mode)(InterleavingMode* pMode) PURE;
    STDMETHOD(put_Interleaving)
    (const REFERENCE_TIME* prtInterleave, const REFERENCE_TIME* prtPreroll) PURE;
    STDMETHOD(get_Interleaving)(REFERENCE_TIME* prtInterleave, REFERENCE_TIME* prtPreroll) PURE;
};

struct IAMDroppedFrames : public IUnknown {
    STDMETHOD(GetNumDropped)(long* plDropped) PURE;
    STDMETHOD(GetNumNotDropped)(long* plNotDropped) PURE;
    /* lSize counts array entries, not bytes. plNumCopied tells how many were filled, which can be
       fewer. */
    STDMETHOD(GetDroppedInfo)(long lSize, long* plArray, long* plNumCopied) PURE;
    STDMETHOD(GetAverageFrameSize)(long* plAverageSize) PURE;
};

typedef struct tagTIMECODE {
    WORD wFrameRate;
    WORD wFrameFract;
    DWORD dwFrames;
} TIMECODE;

/* 8 bytes of tick, 8 of TIMECODE and two DWORDs make 24 without padding. */
typedef struct tagTIMECODE_SAMPLE {
    LONGLONG qwTick;
    TIMECODE timecode;
    DWORD dwUser;
    DWORD dwFlags;
} TIMECODE_SAMPLE, *PTIMECODE_SAMPLE;
static_assert(sizeof(TIMECODE_SAMPLE) == 24, "TIMECODE_SAMPLE has its Windows size");

#define ED_DEVCAP_TIMECODE_READ 4121
#define ED_FORMAT_SMPTE_30 4502
#define ED_FORMAT_SMPTE_25 4504
#define ED_FORMAT_SMPTE_24 4505

struct IAMTimecodeReader : public IUnknown {
    STDMETHOD(GetTCRMode)(long Param, long* pValue) PURE;
    STDMETHOD(SetTCRMode)(long Param, long Value) PURE;
    STDMETHOD(put_VITCLine)(long Line) PURE;
    STDMETHOD(get_VITCLine)(long* pLine) PURE;
    STDMETHOD(GetTimecode)(PTIMECODE_SAMPLE pTimecodeSample) PURE;
};

struct IAMBufferNegotiation : public IUnknown {
    /* Works before the pin is connected, since the allocator is settled during connection. A
       negative field means no preference. */
    STDMETHOD(SuggestAllocatorProperties)(const ALLOCATOR_PROPERTIES* pprop) PURE;
    STDMETHOD(GetAllocatorProperties)(ALLOCATOR_PROPERTIES* pprop) PURE;
};
