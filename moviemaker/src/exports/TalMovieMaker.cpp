// The library's entry point, the recording records and the init and release exports.
#include "exports.h"

#include "movie_log.h"
#include "video_source/video_source.h"

#include <cmath>
#include <cstring>

// One writer serves the recordings in turn: the list holds their settings, and LoadParam copies
// one record into the writer.
std::unique_ptr<CAviWriter> g_pAviWriter;
std::unique_ptr<std::list<AviIdRecord>> g_plistAviID;
// Raised before use, so the first id handed out is 1.
UINT g_uLastAviID = 0;
WCHAR g_szDefaultCompressor[260] = {};

namespace {

HINSTANCE g_hModuleInstance = nullptr;
bool g_bAttached = false;

// Runs twice when both the load-time object and the entry point call it. The handle is updated
// before the test of g_bAttached, so one from the entry point still replaces the looked-up one,
// while the writer and the list are made once. Without a handle, the address of a variable in this
// module is enough to find it, and the flag leaves its load count alone.
void ProcessAttach(HINSTANCE instance) {
    if (instance)
        g_hModuleInstance = instance;
    else if (!g_hModuleInstance)
        GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                               GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           reinterpret_cast<LPCWSTR>(&g_hModuleInstance), &g_hModuleInstance);
    if (g_bAttached)
        return;
    g_bAttached = true;
    MOVIE_TRACE(u"MovieMaker: DllMain -> Enter");
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    g_pAviWriter = std::make_unique<CAviWriter>();
    g_plistAviID = std::make_unique<std::list<AviIdRecord>>();
    // The list starts with one default record, so it is not empty before the first init.
    g_plistAviID->push_back(AviIdRecord{});
}

BOOL DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH)
        ProcessAttach(instance);
    else if (reason == DLL_PROCESS_DETACH)
        CoUninitialize();
    return TRUE;
}

// A program that links the library at load time never calls LoadLibrary for it: the attach
// runs when the library is mapped, and the entry point's own attach finds it done.
struct LoadTimeAttach {
    LoadTimeAttach() { ProcessAttach(nullptr); }
} g_loadTimeAttach;

// The handle is nulled even if closing fails, so a second call does nothing and no stale value
// remains.
void CloseHandOff(HANDLE* handle, const char16_t* name, const char16_t* failure) {
    if (*handle) {
        MOVIE_TRACE(u"Closing %08x %s", unsigned(uintptr_t(*handle)), name);
        if (!CloseHandle(*handle))
            MOVIE_ERROR(failure, GetLastError());
    }
    *handle = nullptr;
}

// Pointers to members let one table drive creation, closing and log texts, so for these helpers a
// new event needs just a row here besides its field.
struct HandOffObject {
    HANDLE CAviWriter::*member;
    const char16_t* name;
    const char16_t* closeFailure;
    BOOL initiallySet;
};

// The two BufferReady events start signalled, so the first wait on each passes before a pin has
// asked for data. The others start clear because nothing has been handed over yet.
const HandOffObject kEvents[] = {
    {&CAviWriter::m_hEventFrameReady, u"m_hEventFrameReady",
     u"CloseHandle failed for m_hEventFrameReady, last_err=%08X ", FALSE},
    {&CAviWriter::m_hEventBufferReady, u"m_hEventBufferReady",
     u"CloseHandle failed for m_hEventBufferReady, last_err=%08X ", TRUE},
    {&CAviWriter::m_hEventBufferDone, u"m_hEventBufferDone",
     u"CloseHandle failed for m_hEventBufferDone, last_err=%08X ", FALSE},
    {&CAviWriter::m_hEventSampleReady, u"m_hEventSampleReady",
     u"CloseHandle failed for m_hEventSampleReady, last_err=%08X ", FALSE},
    {&CAviWriter::m_hEventAudioBufferReady, u"m_hEventAudioBufferReady",
     u"CloseHandle failed for m_hEventAudioBufferReady, last_err=%08X ", TRUE},
    {&CAviWriter::m_hEventAudioBufferDone, u"m_hEventAudioBufferDone",
     u"CloseHandle failed for m_hEventAudioBufferDone, last_err=%08X ", FALSE},
};
const char16_t kMutexCloseFailure[] = u"CloseHandle failed for m_hMainMutex, last_err=%08X ";

void CloseHandOffObjects(CAviWriter& writer) {
    for (const auto& e : kEvents)
        CloseHandOff(&(writer.*e.member), e.name, e.closeFailure);
    CloseHandOff(&writer.m_hMainMutex, u"m_hMainMutex", kMutexCloseFailure);
}

// Closes whatever an earlier init left before creating anew. After a failure the events already
// made stay in the writer, where the next init or release closes them.
HRESULT CreateHandOffObjects(CAviWriter& writer) {
    for (const auto& e : kEvents) {
        CloseHandOff(&(writer.*e.member), e.name, e.closeFailure);
        writer.*e.member = CreateEventW(nullptr, FALSE, e.initiallySet, nullptr);
        if (!(writer.*e.member)) {
            MOVIE_ERROR(u"CreateEvent");
            return E_FAIL;
        }
    }
    CloseHandOff(&writer.m_hMainMutex, u"m_hMainMutex", kMutexCloseFailure);
    // A named mutex is shared: if another process in the session already made it, this opens the
    // same object.
    writer.m_hMainMutex = CreateMutexW(nullptr, FALSE, u"AviWrt_MainMutex");
    if (!writer.m_hMainMutex) {
        MOVIE_ERROR(u"CreateMutex");
        return E_FAIL;
    }
    return S_OK;
}

// Bytes of one frame of the pixel code, or 0 when it exceeds 2 GiB.
uint64_t FrameBytes(int width, int height, UINT code) {
    static const uint64_t bits[] = {24, 32, 8, 16};
    // Rows are padded to 32 bits: 101 pixels at 24 bits are 2424 bits, rounded up to 2432, or 304
    // bytes. The code indexes the table, so it must have been range-checked first; the product is
    // 64-bit, which lets the caller compare it with the limit.
    uint64_t row = ((uint64_t(width) * bits[code] + 31) & ~uint64_t(31)) / 8;
    return row * uint64_t(std::llabs(height));
}

HRESULT CheckGeometry(int width, int height, double fps, const UINT* pPixelFormat) {
    UINT code = pPixelFormat ? *pPixelFormat : MOVIE_PIXEL_RGB24;
    if (width <= 0) {
        MOVIE_ERROR(u"Create Movie error, bad width");
        return E_FAIL;
    }
    if (code > MOVIE_PIXEL_YUY2) {
        MOVIE_ERROR(u"Create Movie error, bad pixel format");
        return E_FAIL;
    }
    // The code was checked above, as FrameBytes requires. Negative heights pass, and INT32_MIN is
    // refused since its positive value does not fit an int; exactly 2 GiB is still accepted.
    if (height == 0 || height == INT32_MIN || FrameBytes(width, height, code) > (1ull << 31)) {
        MOVIE_ERROR(u"Create Movie error, bad height");
        return E_FAIL;
    }
    // Below one frame per second the audio rate would be 0.
    if (!std::isfinite(fps) || fps < 1.0) {
        MOVIE_ERROR(u"Create Movie error, bad fps");
        return E_FAIL;
    }
    return S_OK;
}

template <class T> void Update(T& held, const T& value) {
    if (!(held == value))
        held = value;
}

template <class T> void Update(ComPtr<T>& held, const ComPtr<T>& value) {
    if (held.get() != value.get())
        held = value;
}

// Only what differs is written: a stop on another thread loads the record that the frame calls
// load, while they read the writer.
void CopyIntoWriter(CAviWriter& writer, const AviIdRecord& record) {
    Update(writer.m_nWidth, record.uWidth);
    // Heights travel through UINT and come back signed: -480 is held as 4294966816 and becomes
    // -480 again here.
    Update(writer.m_nHeight, int(record.uHeight));
    Update(writer.m_dFps, record.dFps);
    Update(writer.m_pGraph, record.pGraph);
    Update(writer.m_pCapture, record.pCaptureBuilder);
    Update(writer.m_pVideoCompressors, record.pVideoCompressors);
    Update(writer.m_pAudioCompressors, record.pAudioCompressors);
}

AviIdRecord NewRecord(UINT id, const CAviWriter& writer, int width, int height, double fps) {
    AviIdRecord record;
    record.uID = id;
    record.pGraph = writer.m_pGraph;
    record.pCaptureBuilder = writer.m_pCapture;
    record.uWidth = UINT(width);
    record.uHeight = UINT(height);
    record.dFps = fps;
    return record;
}

// *out is replaced on success alone; a failed creation leaves the former filter in place.
template <class T> HRESULT CreateFilter(REFCLSID clsid, ComPtr<T>* out) {
    ComPtr<T> fresh;
    HRESULT hr =
        CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, fresh.put_void());
    if (SUCCEEDED(hr))
        *out = fresh;
    return hr;
}

HRESULT CreateVideoSource(CAviWriter& writer) {
    HRESULT hr = S_OK;
    CUnknown* made = CPushSourceReadRAW::CreateInstance(nullptr, &hr);
    if (!made)
        return hr;
    ComPtr<IBaseFilter> filter;
    // A CUnknown object starts with no references, and this query takes the first. If it fails
    // nobody owns the object, so it is deleted directly.
    hr = made->NonDelegatingQueryInterface(IID_IBaseFilter, filter.put_void());
    if (FAILED(hr)) {
        delete made;
        return hr;
    }
    writer.m_pVideoSource = filter;
    return S_OK;
}

} // namespace

VELM_DLL_ENTRY(DllMain)

HINSTANCE moviemaker::ModuleInstance() {
    return g_hModuleInstance;
}

// The pointer stays valid while the record is in the list, as std::list does not move its elements
// on insertion.
AviIdRecord* moviemaker::FindRecord(UINT id) {
    if (!g_plistAviID)
        return nullptr;
    for (auto& record : *g_plistAviID)
        if (record.uID == id)
            return &record;
    return nullptr;
}

void CAviWriter::LoadParam(UINT id) {
    MOVIE_TRACE(u"CAviWriter::LoadParam -> Enter");
    if (!g_plistAviID) {
        MOVIE_ERROR(u"Error load param, g_plistAviID = 0");
        return;
    }
    if (AviIdRecord* record = moviemaker::FindRecord(id)) {
        // Compared first so that an unchanged name is not rewritten under a thread reading it.
        if (memcmp(m_szFileName, record->szFileName, sizeof(m_szFileName)) != 0)
            memcpy(m_szFileName, record->szFileName, sizeof(m_szFileName));
        CopyIntoWriter(*this, *record);
    } else {
        AviIdRecord fresh;
        fresh.uID = ++g_uLastAviID;
        g_plistAviID->push_back(std::move(fresh));
    }
    MOVIE_TRACE(u"CAviWriter::LoadParam -> Leave");
}

// pId is both input and output: a known id reuses its record, an unknown one gets a new id and
// record. The geometry is checked before shared state is touched; afterwards the graph is emptied,
// the writer's flags and hand-off objects are renewed, and the source, multiplexer and file writer
// are created. A failure midway returns without undoing the earlier steps.
extern "C" HRESULT TalMovieMakerInitEx(int width, int height, double fps, const UINT* pPixelFormat,
                                       UINT* pId) {
    MOVIE_TRACE(u"TalMovieMakerInitEx -> Enter");
    if (!pId)
        return E_POINTER;
    if (HRESULT hr = CheckGeometry(width, height, fps, pPixelFormat); FAILED(hr))
        return hr;
    if (g_plistAviID && g_pAviWriter) {
        CAviWriter& writer = *g_pAviWriter;
        AviIdRecord* record = moviemaker::FindRecord(*pId);
        if (record) {
            // Id 0 does not stay a recording's id: a record found under it is renamed to the next
            // number, and the caller learns it through pId.
            if (record->uID == 0)
                record->uID = *pId = ++g_uLastAviID;
            writer.EmptyGraph();
            // Read after EmptyGraph so the record keeps the pointers that call left behind.
            record->pGraph = writer.m_pGraph;
            record->pCaptureBuilder = writer.m_pCapture;
            record->uWidth = UINT(width);
            record->uHeight = UINT(height);
            record->dFps = fps;
            CopyIntoWriter(writer, *record);
        } else {
            *pId = ++g_uLastAviID;
            if (writer.EmptyGraph() != S_OK)
                return E_FAIL;
            g_plistAviID->push_back(NewRecord(*pId, writer, width, height, fps));
            CopyIntoWriter(writer, g_plistAviID->back());
        }
    } else {
        g_pAviWriter = std::make_unique<CAviWriter>();
        g_pAviWriter->EmptyGraph();
        *pId = ++g_uLastAviID;
        g_plistAviID = std::make_unique<std::list<AviIdRecord>>();
        g_plistAviID->push_back(NewRecord(*pId, *g_pAviWriter, width, height, fps));
        CopyIntoWriter(*g_pAviWriter, g_plistAviID->back());
        UINT count = 0, maxLen = 0;
        TalMovieMakerGetCompressors(*pId, nullptr, &count, &maxLen);
    }
    CAviWriter& writer = *g_pAviWriter;
    writer.m_bStarted = 0;
    writer.m_bRebuildGraph = 0;
    writer.m_uRecordingID = 0;
    writer.ClearFailure();
    if (HRESULT hr = CreateHandOffObjects(writer); FAILED(hr))
        return hr;
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (HRESULT hr = CreateVideoSource(writer); FAILED(hr))
        return hr;
    if (HRESULT hr = CreateFilter(CLSID_AviDest, &writer.m_pAviMux); FAILED(hr))
        return hr;
    if (HRESULT hr = CreateFilter(CLSID_FileWriter, &writer.m_pFileWriter); FAILED(hr))
        return hr;
    if (pPixelFormat)
        writer.SetFrameData(pPixelFormat);
    writer.InitParam2(width, height, fps, writer.m_bCompressVideo, *pId);
    // The result is not looked at, so a default compressor that cannot be set does not fail the
    // init.
    if (g_szDefaultCompressor[0]) {
        BYTE hasDialog = 0;
        TalMovieMakerSetCompressor(*pId, g_szDefaultCompressor, &hasDialog);
    }
    MOVIE_TRACE(u"TalMovieMakerInit2 -> Leave");
    return S_OK;
}

extern "C" HRESULT TalMovieMakerInit2(int width, int height, double fps, UINT* pId) {
    HRESULT hr = TalMovieMakerInitEx(width, height, fps, nullptr, pId);
    return FAILED(hr) ? hr : S_OK;
}

extern "C" HRESULT TalMovieMakerInit(int width, int height, int fps, UINT* pId) {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    return TalMovieMakerInit2(width, height, double(fps), pId);
}

extern "C" void TalMovieMakerRelease(UINT id) {
    MOVIE_TRACE(u"TalMovieMakerRelease -> Enter");
    if (!g_pAviWriter)
        return;
    CAviWriter& writer = *g_pAviWriter;
    // A running graph's pins wait on the objects closed below: stop it first.
    if (writer.m_bRunning || writer.m_bStarted) {
        moviemaker::StopAndEmpty(writer);
        writer.m_bStarted = 0;
        writer.m_bRebuildGraph = 0;
    }
    CloseHandOffObjects(writer);
    if (g_plistAviID) {
        g_plistAviID->remove_if([id](const AviIdRecord& r) { return r.uID == id; });
        // Removing the last record ends the shared state, and the next init then takes the branch
        // that builds both again. The local reference to the writer must not be used after the
        // reset.
        if (g_plistAviID->empty()) {
            g_plistAviID.reset();
            g_pAviWriter.reset();
        }
    }
    MOVIE_TRACE(u"TalMovieMakerRelease -> Leave");
}
