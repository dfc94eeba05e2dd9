// The compressor exports: lists by friendly name, binding by name, and the dialogs.
#include "exports.h"

#include "compressor_dialogs/compressor_dialogs.h"
#include "movie_log.h"

#include <oleauto.h>

#include <algorithm>
#include <cstring>
#include <string_view>

namespace {

// Name of the first video entry, which has no moniker; choosing it switches video compression off
// in TalMovieMakerSetCompressor.
const char16_t kUncompressed[] = u"Uncompressed";

std::u16string_view View(const WCHAR* s) {
    return std::u16string_view(s);
}

// The capacity counts the terminator, so a longer name is cut to capacity - 1 characters: with
// capacity 4, "Cinepak" becomes "Cin".
void CopyName(WCHAR* dst, size_t capacity, std::u16string_view name) {
    if (capacity == 0)
        return; // no room even for the terminator
    size_t n = std::min(name.size(), capacity - 1);
    std::copy_n(name.data(), n, dst);
    dst[n] = 0;
}

bool ReadFriendlyName(IMoniker* moniker, std::u16string* name) {
    ComPtr<IPropertyBag> bag;
    if (FAILED(moniker->BindToStorage(nullptr, nullptr, IID_IPropertyBag, bag.put_void())))
        return false;
    // No string until the bag gives one: a failed Read leaves nothing for VariantClear to free.
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_BSTR;
    value.bstrVal = nullptr;
    bool ok = SUCCEEDED(bag->Read(u"FriendlyName", &value, nullptr)) && value.bstrVal;
    if (ok)
        *name = value.bstrVal;
    VariantClear(&value);
    return ok;
}

// Process-wide instances of the bound compressors, by name.
std::map<std::u16string, ComPtr<IBaseFilter>>& BoundByName() {
    static std::map<std::u16string, ComPtr<IBaseFilter>> bound;
    return bound;
}

// The second step of a list query: *pCount comes in as the number of buffers and goes out as the
// number filled, and each buffer must hold *pMaxLen characters. With 5 entries and *pCount 3, the
// first 3 names are copied. A null list gives 0 names and S_OK.
HRESULT CopyNames(const CompressorList& list, WCHAR** names, UINT* pCount, UINT* pMaxLen) {
    UINT count = list ? UINT(list->size()) : 0;
    count = std::min(count, *pCount);
    for (UINT i = 0; i < count; ++i)
        CopyName(names[i], *pMaxLen, View((*list)[i].szName));
    *pCount = count;
    return S_OK;
}

HRESULT RefuseStarted() {
    MOVIE_ERROR(u"pAviWriter->m_bStarted is true");
    return E_FAIL;
}

// The match is exact, case included, and the first of equal names wins. The pointer leads into the
// list's own vector, so it is valid only as long as that list is.
const CompressorEntry* FindEntry(const CompressorList& list, const WCHAR* name) {
    if (!list)
        return nullptr;
    for (const auto& entry : *list)
        if (View(entry.szName) == View(name))
            return &entry;
    return nullptr;
}

} // namespace

ComPtr<IBaseFilter> moviemaker::BindCompressor(const CompressorEntry& entry) {
    auto& bound = BoundByName();
    std::u16string name(entry.szName);
    // The cache is keyed by friendly name alone, so two devices with the same name share the
    // filter bound first.
    if (auto it = bound.find(name); it != bound.end())
        return it->second;
    ComPtr<IBaseFilter> filter;
    // A failed bind is not stored: the caller gets a null filter, and the next call for the name
    // tries again.
    if (entry.pMoniker && SUCCEEDED(entry.pMoniker->BindToObject(nullptr, nullptr, IID_IBaseFilter,
                                                                 filter.put_void())))
        bound[name] = filter;
    return filter;
}

HRESULT moviemaker::EnumerateCompressors(UINT id, bool video, UINT* pCount, UINT* pMaxLen) {
    ComPtr<ICreateDevEnum> devices;
    if (FAILED(CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER,
                                IID_ICreateDevEnum, devices.put_void())))
        return E_FAIL;
    ComPtr<IEnumMoniker> monikers;
    devices->CreateClassEnumerator(
        video ? CLSID_VideoCompressorCategory : CLSID_AudioCompressorCategory, monikers.put(), 0);
    auto list = std::make_shared<std::vector<CompressorEntry>>();
    if (video) {
        list->emplace_back();
        CopyName(list->back().szName, 260, kUncompressed);
    }
    // CreateClassEnumerator yields no enumerator for an empty category, so the null test keeps the
    // loop from calling through it.
    for (ComPtr<IMoniker> moniker; monikers && monikers->Next(1, moniker.put(), nullptr) == S_OK;) {
        std::u16string name;
        if (!ReadFriendlyName(moniker.get(), &name))
            continue;
        // The renamed text is what gets stored, so TalMovieMakerSetAudioCompressor finds this
        // entry under "PCM (Uncompressed)" and not under "PCM".
        if (!video && name == u"PCM")
            name = u"PCM (Uncompressed)";
        list->emplace_back();
        CopyName(list->back().szName, 260, name);
        list->back().pMoniker = moniker;
    }
    // The length reported is the longest name plus 2, which covers the terminator with one
    // character to spare: if "Uncompressed" (12) is the longest, callers are told 14.
    size_t longest = 0;
    for (const auto& entry : *list)
        longest = std::max(longest, View(entry.szName).size());
    *pCount = UINT(list->size());
    *pMaxLen = UINT(longest + 2);
    CAviWriter& writer = *g_pAviWriter;
    (video ? writer.m_pVideoCompressors : writer.m_pAudioCompressors) = list;
    // Writer and record get the same list; an id without a record still leaves it in the writer,
    // where the copy step reads it.
    if (AviIdRecord* record = FindRecord(id))
        (video ? record->pVideoCompressors : record->pAudioCompressors) = list;
    return S_OK;
}

extern "C" HRESULT TalMovieMakerGetCompressors(UINT id, WCHAR** names, UINT* pCount,
                                               UINT* pMaxLen) {
    if (!g_pAviWriter || !pCount || !pMaxLen)
        return E_FAIL;
    // A zero count asks for the sizes, and names may be null then. The copy step reads the list
    // this stores, so the size query has to come first.
    if (*pCount == 0)
        return moviemaker::EnumerateCompressors(id, true, pCount, pMaxLen);
    if (!names) {
        MOVIE_ERROR(u"GetCompressors() bad strName");
        return E_FAIL;
    }
    return CopyNames(g_pAviWriter->m_pVideoCompressors, names, pCount, pMaxLen);
}

extern "C" HRESULT TalMovieMakerGetAudioCompressors(UINT id, WCHAR** names, UINT* pCount,
                                                    UINT* pMaxLen) {
    if (!g_pAviWriter || !pCount || !pMaxLen)
        return E_FAIL;
    // S_FALSE passes a FAILED test, yet the two counts stay untouched: without an audio source
    // nothing is enumerated.
    if (!g_pAviWriter->m_pAudioSource) {
        MOVIE_TRACE(u"TalMovieMakerGetAudioCompressors -> Source filter is NULL");
        return S_FALSE;
    }
    if (*pCount == 0)
        return moviemaker::EnumerateCompressors(id, false, pCount, pMaxLen);
    if (!names) {
        MOVIE_ERROR(u"GetAudioCompressors() bad strName");
        return E_FAIL;
    }
    return CopyNames(g_pAviWriter->m_pAudioCompressors, names, pCount, pMaxLen);
}

extern "C" HRESULT TalMovieMakerSetCompressor(UINT id, const WCHAR* name, BYTE* pHasDialog) {
    MOVIE_TRACE(u"TalMovieMakerSetCompressor -> Enter");
    BYTE ignored = 0;
    BYTE& hasDialog = pHasDialog ? *pHasDialog : ignored;
    hasDialog = 0;
    // The default is stored before the writer is checked, so it is kept even if the call then
    // returns E_FAIL for lack of a writer.
    if (id == 0 && name) {
        MOVIE_TRACE(u"id == 0 -> set default compressor");
        CopyName(g_szDefaultCompressor, 260, View(name));
        hasDialog = 1;
    }
    if (!g_pAviWriter) {
        MOVIE_ERROR(u"SetCompressor() pAviWriter not iniotialized");
        return E_FAIL;
    }
    if (!name) {
        MOVIE_ERROR(u"SetCompressor() bad strCodec");
        return E_FAIL;
    }
    CAviWriter& writer = *g_pAviWriter;
    writer.LoadParam(id);
    if (writer.m_bStarted)
        return RefuseStarted();
    if (!writer.m_pVideoCompressors) {
        UINT count = 0, maxLen = 0;
        // The sizes are of no use here; the call is made to fill the list. Its result needs no
        // test, because FindEntry treats a null list as holding no match.
        moviemaker::EnumerateCompressors(id, true, &count, &maxLen);
        writer.LoadParam(id);
    }
    const CompressorEntry* entry = FindEntry(writer.m_pVideoCompressors, name);
    // An unknown name is answered with S_OK and compression off; the index and filter chosen
    // earlier stay.
    if (!entry) {
        writer.m_bCompressVideo = 0;
        return S_OK;
    }
    writer.m_nVideoCompressorIndex = UINT(entry - writer.m_pVideoCompressors->data());
    // Dropped first because the "Uncompressed" entry skips the block below and would otherwise
    // leave the earlier compressor in place.
    writer.m_pVideoCompressor.reset();
    if (entry->pMoniker) {
        writer.m_pVideoCompressor = moviemaker::BindCompressor(*entry);
        ComPtr<ISpecifyPropertyPages> pages;
        ComPtr<IAMVfwCompressDialogs> vfw;
        if (writer.m_pVideoCompressor &&
            (SUCCEEDED(writer.m_pVideoCompressor.query(IID_ISpecifyPropertyPages, &pages)) ||
             SUCCEEDED(writer.m_pVideoCompressor.query(IID_IAMVfwCompressDialogs, &vfw))))
            hasDialog = 1;
    }
    writer.m_bCompressVideo = View(entry->szName) != kUncompressed;
    return S_OK;
}

extern "C" HRESULT TalMovieMakerSetAudioCompressor(UINT id, const WCHAR* name) {
    if (!g_pAviWriter) {
        MOVIE_ERROR(u"SetAudioCompressor() pAviWriter not iniotialized");
        return E_FAIL;
    }
    if (!name) {
        MOVIE_ERROR(u"SetAudioCompressor() bad strCodec");
        return E_FAIL;
    }
    CAviWriter& writer = *g_pAviWriter;
    writer.LoadParam(id);
    if (writer.m_bStarted)
        return RefuseStarted();
    if (!writer.m_pAudioCompressors) {
        UINT count = 0, maxLen = 0;
        moviemaker::EnumerateCompressors(id, false, &count, &maxLen);
        writer.LoadParam(id);
    }
    // Cleared before the lookup, so an unknown name ends with the flag off, though the call
    // returns S_OK.
    writer.m_bAudioCompressorSet = 0;
    const CompressorEntry* entry = FindEntry(writer.m_pAudioCompressors, name);
    if (!entry)
        return S_OK;
    writer.m_nAudioCompressorIndex = UINT(entry - writer.m_pAudioCompressors->data());
    writer.m_pAudioCompressor = moviemaker::BindCompressor(*entry);
    writer.m_bAudioCompressorSet = 1;
    return S_OK;
}

namespace {

// The dialogs' checks: the identifier, the writer and a recording not started.
HRESULT CheckDialog(UINT id, const char16_t* badId) {
    if (id == 0) {
        MOVIE_ERROR(badId);
        return E_FAIL;
    }
    if (!g_pAviWriter)
        return E_FAIL;
    g_pAviWriter->LoadParam(id);
    if (g_pAviWriter->m_bStarted)
        return RefuseStarted();
    return S_OK;
}

} // namespace

extern "C" HRESULT TalMovieMakerShowCompressorDlg(UINT id, HWND parent) {
    if (HRESULT hr = CheckDialog(id, u"ShowCompressorDlg() bad ID"); FAILED(hr))
        return hr;
    // Having no compressor is not an error: the call returns S_OK without showing a dialog.
    if (IBaseFilter* compressor = g_pAviWriter->m_pVideoCompressor.get())
        ShowVideoCompressorDialog(compressor, parent);
    return S_OK;
}

extern "C" HRESULT TalMovieMakerShowAudioCompressorDlg(UINT id, HWND parent) {
    if (HRESULT hr = CheckDialog(id, u"ShowAudioCompressorDlg() bad ID"); FAILED(hr))
        return hr;
    CAviWriter& writer = *g_pAviWriter;
    // Both tests are needed: the flag is set even when the bind gave null, and an unknown name
    // clears only the flag and leaves the pointer.
    if (writer.m_bAudioCompressorSet && writer.m_pAudioCompressor)
        ShowAudioFormatDialog(moviemaker::ModuleInstance(), parent,
                              writer.m_pAudioCompressor.get());
    return S_OK;
}
