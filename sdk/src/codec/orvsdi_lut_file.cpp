// Lookup-table text files: ORVSDI_ReadLUTFileW/A and ORVSDI_WriteLUTFileW/A.
#include "ORVSDI.h"
#include "identity/log_site.h"
#include "lut_text.h"

#include <cstdio>
#include <ctime>
#include <memory>
#include <new>
#include <vector>

namespace orvsdi {

namespace {

// The function argument is the name of the export that a log record is filed under, so helpers
// shared by several exports pass it along.
#define LUT_SITE(function) ORVSDI_LOG_SITE(log::kGroupLookupTable, function, log::kUnitLutFile)

// Closes the file on early returns. The result of fclose is dropped here, which is why write_lut
// closes its file itself.
struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;

// Returns null after recording the failure, so callers only have to return a status and must not
// log it again.
File open_text(const char* function, LPCWSTR name, const WCHAR* mode) {
    FILE* f = nullptr;
    const errno_t error = _wfopen_s(&f, name, mode);
    if (error != 0 || !f) {
        log::record(LUT_SITE(function), log::kError, static_cast<DWORD>(error),
                    u"_wfopen_s %ws failed. Error code=%d(%ws)", name, error, _wcserror(error));
        return nullptr;
    }
    return File(f);
}

// Takes untyped pointers so that one check serves the reading and writing exports with ANSI as
// well as wide names.
BYTE check_arguments(const char* function, const void* lut, const void* name) {
    if (!lut) {
        log::record(LUT_SITE(function), log::kError, ORVSDI_STATUS_INVALID_PARAMETER,
                    u"pLUT is NULL");
        return ORVSDI_STATUS_INVALID_PARAMETER;
    }
    if (!name) {
        log::record(LUT_SITE(function), log::kError, ORVSDI_STATUS_INVALID_PARAMETER,
                    u"strFileName is NULL");
        return ORVSDI_STATUS_INVALID_PARAMETER;
    }
    return ORVSDI_STATUS_OK;
}

// Reads the next line into buffer; false at the end of the file. A line longer than
// kLutLineMax characters comes back as too_long, never split in two.
bool next_line(FILE* f, WCHAR (&buffer)[kLutLineMax + 2], bool& too_long) {
    // The buffer of 257 holds 255 characters, the line end and the terminator. A 256th character
    // that is not a line end therefore shows that the line is too long.
    if (!fgetws(buffer, kLutLineMax + 2, f))
        return false;
    const size_t n = wcslen(buffer);
    too_long = n > kLutLineMax && buffer[n - 1] != u'\n';
    return true;
}

BYTE read_lut(const char* function, ORVSDI_LUT* pLUT, LPCWSTR name) {
    File f = open_text(function, name, u"rt");
    if (!f)
        return ORVSDI_STATUS_FAILED;
    WCHAR buffer[kLutLineMax + 2];
    bool too_long = false;
    int line = 0;
    while (next_line(f.get(), buffer, too_long)) {
        ++line;
        if (too_long || parse_lut_line(buffer, *pLUT) == LutLine::Invalid) {
            log::record(LUT_SITE(function), log::kError, ORVSDI_STATUS_FAILED,
                        u"Can't parse file \"%ws\" on line %d", name, line);
            return ORVSDI_STATUS_FAILED;
        }
    }
    // fgetws ends the loop in the same way for the end of the file and for a read error, and only
    // ferror tells them apart. The failing line was not counted yet, hence line + 1.
    if (std::ferror(f.get())) {
        log::record(LUT_SITE(function), log::kError, ORVSDI_STATUS_FAILED,
                    u"Can't parse file \"%ws\" on line %d", name, line + 1);
        return ORVSDI_STATUS_FAILED;
    }
    return ORVSDI_STATUS_OK;
}

// Writes the form that parse_lut_line reads: the headings start with "--" and count as comments.
// After the first failed write ok stays false and the remaining writes are skipped.
bool write_lines(FILE* f, const ORVSDI_LUT& lut) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    bool ok = fwprintf(f, u"-- Velmora RGB Lookup Table File\n") >= 0;
    // The time text ends with a line end of its own, so an empty line follows it, which the reader
    // skips.
    ok = ok && fwprintf(f, u"-- Created: %s\n", _wasctime(&local)) >= 0;
    ok = ok && fwprintf(f, u"-- Input,Output_R,Output_G,Output_B\n") >= 0;
    for (const ORVSDI_LUTEntry& e : lut.Entries)
        ok = ok &&
             fwprintf(f, u"%d, %d, %d, %d\n", e.Input, e.Output_R, e.Output_G, e.Output_B) >= 0;
    return ok && std::fflush(f) == 0;
}

BYTE write_lut(const char* function, const ORVSDI_LUT* pLUT, LPCWSTR name) {
    File f = open_text(function, name, u"wt");
    if (!f)
        return ORVSDI_STATUS_FAILED;
    const bool written = write_lines(f.get(), *pLUT);
    // Released from its owner so that the file is closed exactly once and the result of fclose can
    // be seen. It is closed even when writing failed.
    const bool closed = std::fclose(f.release()) == 0;
    if (!written || !closed) {
        log::record(LUT_SITE(function), log::kError, ORVSDI_STATUS_FAILED,
                    u"Can't write file \"%ws\"", name);
        return ORVSDI_STATUS_FAILED;
    }
    return ORVSDI_STATUS_OK;
}

// The ANSI name as a wide string; empty when it cannot be converted.
std::vector<WCHAR> wide_name(LPCSTR name) {
    // The length -1 makes the count include the terminator, so the vector can be passed on as a
    // null-terminated string.
    const int n = MultiByteToWideChar(CP_ACP, 0, name, -1, nullptr, 0);
    std::vector<WCHAR> wide(n > 0 ? static_cast<size_t>(n) : 0);
    if (n <= 0 || MultiByteToWideChar(CP_ACP, 0, name, -1, wide.data(), n) != n)
        wide.clear();
    return wide;
}

// Checks the arguments, converts the ANSI name and hands it to the wide export.
template <class Lut, class WideExport>
BYTE with_wide_name(const char* function, Lut* pLUT, LPCSTR name, WideExport wide_export) {
    // The check runs under the ANSI export's name. Once the name is converted, the wide export
    // checks again and files its records under its own name.
    if (BYTE st = check_arguments(function, pLUT, name); st != ORVSDI_STATUS_OK)
        return st;
    std::vector<WCHAR> wide;
    try {
        // Running out of memory leaves the vector empty and is reported like a failed conversion,
        // so bad_alloc does not leave the export.
        wide = wide_name(name);
    } catch (const std::bad_alloc&) {
    }
    if (wide.empty()) {
        log::record(LUT_SITE(function), log::kError, ORVSDI_STATUS_FAILED,
                    u"Can't convert file name %hs", name);
        return ORVSDI_STATUS_FAILED;
    }
    return wide_export(pLUT, wide.data());
}

} // namespace

} // namespace orvsdi

using namespace orvsdi;

BYTE ORVSDI_ReadLUTFileW(ORVSDI_LUT* pLUT, LPCWSTR strFileName) {
    if (BYTE st = check_arguments("ORVSDI_ReadLUTFileW", pLUT, strFileName); st != 0)
        return st;
    return read_lut("ORVSDI_ReadLUTFileW", pLUT, strFileName);
}

BYTE ORVSDI_ReadLUTFileA(ORVSDI_LUT* pLUT, LPCSTR strFileName) {
    return with_wide_name("ORVSDI_ReadLUTFileA", pLUT, strFileName, ORVSDI_ReadLUTFileW);
}

BYTE ORVSDI_WriteLUTFileW(const ORVSDI_LUT* pLUT, LPCWSTR strFileName) {
    if (BYTE st = check_arguments("ORVSDI_WriteLUTFileW", pLUT, strFileName); st != 0)
        return st;
    return write_lut("ORVSDI_WriteLUTFileW", pLUT, strFileName);
}

BYTE ORVSDI_WriteLUTFileA(const ORVSDI_LUT* pLUT, LPCSTR strFileName) {
    return with_wide_name("ORVSDI_WriteLUTFileA", pLUT, strFileName, ORVSDI_WriteLUTFileW);
}
