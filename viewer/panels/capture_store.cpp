// The capture panel's settings in the registry: the key "Settings" of the application and its
// subkeys SingleFrame, MultipleFrame and AVI, created when missing. A value of another type or
// size than its field keeps the field as it was.
#include "capture_settings_dlg.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// Deleter for Key; unique_ptr does not call it for a null handle, so a failed open needs no
// special case.
struct KeyCloser {
    void operator()(HKEY key) const { ::RegCloseKey(key); }
};
using Key = std::unique_ptr<std::remove_pointer_t<HKEY>, KeyCloser>;

// Exceptions to plain reading and writing. WriteOnly values are saved but skipped by ReadValues.
enum class Store {
    Both,
    WriteOnly,
    FullField, // a string written with its whole field, zeros included
};

// One registry value and the field behind it.
struct Value {
    LPCWSTR name;
    DWORD type;
    // Points at the live field, not a copy: ReadValues writes through it, so a table must not
    // outlive the panel it was built from.
    void* field;
    DWORD size; // the field's bytes; REG_SZ: a WCHAR[MAX_PATH]
    Store store = Store::Both;
};

Value Dword(LPCWSTR name, DWORD& field, Store store = Store::Both) {
    return {name, REG_DWORD, &field, sizeof(field), store};
}

// Taking the array by reference fixes its length at compile time, so size is the whole field: 260
// characters of 2 bytes, 520 bytes.
Value Text(LPCWSTR name, WCHAR (&field)[MAX_PATH], Store store = Store::Both) {
    return {name, REG_SZ, field, sizeof(field), store};
}

// Stores the field's raw bytes, so its memory layout is the stored format. If T changes size,
// ReadValues ignores values saved earlier.
template <class T> Value Binary(LPCWSTR name, T& field) {
    return {name, REG_BINARY, &field, sizeof(field)};
}

// Shared by the three modes; the equal value names do not collide because each mode has its own
// subkey.
void AddStamps(std::vector<Value>& values, CaptureModeOptions& r) {
    values.insert(values.end(),
                  {Text(u"Message", r.Message), Dword(u"InsertDate", r.InsertDate),
                   Dword(u"InsertMessage", r.InsertMessage),
                   Dword(u"InsertTimestamp", r.InsertTimestamp), Dword(u"Position", r.Position)});
}

std::vector<Value> SingleFrameValues(CaptureModeOptions& r) {
    std::vector<Value> values{Text(u"FileName", r.FileName)};
    AddStamps(values, r);
    return values;
}

// BufferFrames and FreezeLive are stored as binary here but as DWORD for AVI. ReadValues compares
// the type, so changing either form would make values already stored be ignored.
std::vector<Value> MultipleFrameValues(CaptureModeOptions& r) {
    std::vector<Value> values{Text(u"FileName", r.FileName),
                              Dword(u"AppendFileName", r.AppendFileName),
                              Dword(u"Event", r.Event),
                              Binary(u"captEvery", r.captEvery),
                              Binary(u"LimitTime", r.LimitTime),
                              Binary(u"TotalLimitTime", r.TotalLimitTime),
                              Dword(u"LimitDisk", r.LimitDisk),
                              Dword(u"TotalLimitDisk", r.TotalLimitDisk),
                              Binary(u"BufferFrames", r.BufferFrames),
                              Binary(u"FreezeLive", r.FreezeLive)};
    AddStamps(values, r);
    return values;
}

// The AVI options' total frame limit is not stored: it lasts until the program ends.
std::vector<Value> AVIValues(CaptureModeOptions& r) {
    // The value called CompressorFlags holds the CompressorName text. Event is written but not
    // read back, so loading leaves the AVI record's event as it was.
    std::vector<Value> values{Text(u"FileName", r.FileName),
                              Dword(u"FPS", r.FPS),
                              Dword(u"CompressorType", r.CompressorType),
                              Dword(u"CompressorHandler", r.CompressorHandler),
                              Dword(u"CompressorKeyFrame", r.CompressorKeyFrame),
                              Dword(u"CompressorQuality", r.CompressorQuality),
                              Text(u"CompressorFlags", r.CompressorName, Store::FullField),
                              Dword(u"Event", r.Event, Store::WriteOnly),
                              Dword(u"LimitDisk", r.LimitDisk),
                              Dword(u"BufferFrames", r.BufferFrames),
                              Dword(u"FreezeLive", r.FreezeLive),
                              Dword(u"SaveAudio", r.SaveAudio)};
    AddStamps(values, r);
    return values;
}

// A string takes at most its field less the terminator, and ends at its first zero.
void ReadText(HKEY key, const Value& v) {
    // Reads into a local buffer so that a failure leaves the field alone. A string longer than the
    // buffer makes the query fail and is ignored, not cut.
    WCHAR text[MAX_PATH];
    DWORD type = 0;
    DWORD bytes = sizeof(text);
    if (::RegQueryValueExW(key, v.name, nullptr, &type, reinterpret_cast<BYTE*>(text), &bytes) !=
            ERROR_SUCCESS ||
        type != REG_SZ)
        return;
    // A stored string may lack its terminator, so the count is capped: 520 bytes give 260
    // characters, limited to 259. For "a.bmp" stored in 12 bytes n is 6, and the search stops at
    // the zero after 5.
    size_t n = std::min<size_t>(bytes / sizeof(WCHAR), MAX_PATH - 1);
    WCHAR* field = static_cast<WCHAR*>(v.field);
    WCHAR* end = std::copy(text, std::find(text, text + n, u'\0'), field);
    // Zeroing the rest terminates the string and clears remains of a longer earlier one, which a
    // FullField write would otherwise store.
    std::fill(end, field + MAX_PATH, u'\0');
}

void ReadValues(HKEY key, const std::vector<Value>& values) {
    for (const Value& v : values) {
        if (v.store == Store::WriteOnly)
            continue;
        if (v.type == REG_SZ) {
            ReadText(key, v);
            continue;
        }
        // The data goes through a buffer because a shorter value also reads successfully; only an
        // exact match of type and size may reach the field.
        std::vector<BYTE> data(v.size);
        DWORD type = 0;
        DWORD bytes = v.size;
        if (::RegQueryValueExW(key, v.name, nullptr, &type, data.data(), &bytes) == ERROR_SUCCESS &&
            type == v.type && bytes == v.size)
            std::copy(data.begin(), data.end(), static_cast<BYTE*>(v.field));
    }
}

void WriteValues(HKEY key, const std::vector<Value>& values) {
    for (const Value& v : values) {
        DWORD bytes = v.size;
        if (v.type == REG_SZ && v.store != Store::FullField) {
            const WCHAR* text = static_cast<const WCHAR*>(v.field);
            // The size includes the terminator: "a.bmp" gives (5 + 1) * 2 = 12 bytes. The search
            // covers 259 characters, so the result never exceeds the field's 520 bytes.
            bytes = DWORD((std::find(text, text + MAX_PATH - 1, u'\0') - text + 1) * sizeof(WCHAR));
        }
        ::RegSetValueExW(key, v.name, 0, v.type, static_cast<const BYTE*>(v.field), bytes);
    }
}

struct Subkey {
    LPCWSTR name; // null: the key "Settings" itself
    std::vector<Value> values;
};

// One table serves both loading and saving, so a value added here or in the lists above is handled
// in both directions. normalize is a separate DWORD because m_bNormalize is a BOOL, which Dword
// cannot bind to; the caller's variable must live until the table has been used.
std::vector<Subkey> StoredValues(CCaptureSettingsDlg& panel, DWORD& normalize) {
    return {{nullptr,
             {Dword(u"ImageType", panel.m_nImageType), Dword(u"JPGQuality", panel.m_nJpgQuality),
              Dword(u"SaveType", panel.m_nSaveType), Dword(u"NormalizedImage", normalize)}},
            {u"SingleFrame", SingleFrameValues(panel.m_SingleFrameOpts)},
            {u"MultipleFrame", MultipleFrameValues(panel.m_MultipleFrameOpts)},
            {u"AVI", AVIValues(panel.m_AVIOpts)}};
}

// Calls fn, either ReadValues or WriteValues, once for the main key and once for each subkey.
// Without an application object or its key nothing happens, and a subkey that cannot be opened is
// passed over while the others continue.
template <class Fn> void ForEachKey(CCaptureSettingsDlg& panel, DWORD& normalize, Fn fn) {
    CWinApp* app = AfxGetApp();
    Key settings(app ? app->GetSectionKey(u"Settings") : nullptr);
    if (!settings)
        return;
    for (const Subkey& subkey : StoredValues(panel, normalize)) {
        HKEY key = nullptr;
        if (!subkey.name)
            fn(settings.get(), subkey.values);
        else if (::RegCreateKeyExW(settings.get(), subkey.name, 0, nullptr, 0, KEY_ALL_ACCESS,
                                   nullptr, &key, nullptr) == ERROR_SUCCESS) {
            // Closes the subkey at the end of this step; the main key is owned by settings and
            // stays open for the whole loop.
            Key closer(key);
            fn(key, subkey.values);
        }
    }
}

} // namespace

// These three fields and normalize are reset first, so a missing value gives the default and not
// the last choice. The mode records are not reset and keep their contents where nothing is stored.
void CCaptureSettingsDlg::ReadSettings() {
    m_nImageType = IMAGE_TYPE_BMP;
    m_nJpgQuality = 0;
    m_nSaveType = CAPTURE_SINGLE_FRAME;
    DWORD normalize = FALSE;
    ForEachKey(*this, normalize, ReadValues);
    m_bNormalize = normalize != 0;
    // A format or mode that is none of the panel's radios keeps the default.
    if (m_nImageType < IMAGE_TYPE_BMP || m_nImageType > IMAGE_TYPE_RAW)
        m_nImageType = IMAGE_TYPE_BMP;
    if (m_nSaveType < CAPTURE_SINGLE_FRAME || m_nSaveType > CAPTURE_AVI)
        m_nSaveType = CAPTURE_SINGLE_FRAME;
}

void CCaptureSettingsDlg::SaveSettings() {
    // Reduces any nonzero flag to 1 before it is stored.
    DWORD normalize = m_bNormalize ? 1 : 0;
    ForEachKey(*this, normalize, WriteValues);
}
