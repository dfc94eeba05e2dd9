// Image files: BMP (handle and names), JPEG and TIFF writers of raw frames.
#include "ORVSDI.h"
#include "bmp_writer.h"
#include "jpeg_writer.h"
#include "identity/log_site.h"
#include "tiff_writer.h"

#include "velm/win32/paths.h"

namespace orvsdi {

namespace {

// Builds the log site for an export name, so that shared bodies file their records under the name
// they are given.
#define SAVE_SITE(function) ORVSDI_LOG_SITE(log::kGroupSaveImage, function, log::kUnitSaveImage)

// Records the message and returns the status in one step, so a check can end with a single return.
BYTE refuse(const char* function, const WCHAR* message) {
    log::record(SAVE_SITE(function), log::kError, ORVSDI_STATUS_INVALID_PARAMETER, message);
    return ORVSDI_STATUS_INVALID_PARAMETER;
}

// Has to pass before decoding, because the save functions dereference the camera data when they
// call the decoder.
BYTE check_frame(const char* function, const ORVSDI_CameraData* cd, const void* raw) {
    if (!cd)
        return refuse(function, u"cameraData is NULL");
    if (!raw)
        return refuse(function, u"pRawPixelsC is NULL");
    return ORVSDI_STATUS_OK;
}

// The name comes last, so with several null arguments only the first one, in the order camera
// data, pixels, name, is recorded.
BYTE check_named(const char* function, const ORVSDI_CameraData* cd, const void* raw,
                 const void* name) {
    if (BYTE st = check_frame(function, cd, raw); st != ORVSDI_STATUS_OK)
        return st;
    return name ? ORVSDI_STATUS_OK : refuse(function, u"lpszFileName is NULL");
}

// The JPEG and TIFF writers take one UTF-8 path, so both kinds of name are mapped to it here. The
// name must not be null, since a string view measures it.
std::string utf8_path(LPCSTR name) {
    return velm::win32::map_path(std::string_view(name)).string();
}
std::string utf8_path(LPCWSTR name) {
    return velm::win32::map_path(std::u16string_view(name)).string();
}

// The ANSI and wide overloads let the save_bmp template pick the matching system call from the
// type of the name. An existing file is emptied, and others may read but not write while it is
// open.
HANDLE create_for_writing(LPCSTR name) {
    return CreateFileA(name, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}
HANDLE create_for_writing(LPCWSTR name) {
    return CreateFileW(name, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Overloaded because the format has to match the character type: %hs for narrow names and %ws for
// wide ones.
void record_open_failure(const char* function, LPCSTR name, DWORD error) {
    log::record(SAVE_SITE(function), log::kError, error, u"Can't open file %hs", name);
}
void record_open_failure(const char* function, LPCWSTR name, DWORD error) {
    log::record(SAVE_SITE(function), log::kError, error, u"Can't open file %ws", name);
}

// The frame is decoded before the file is created, so a failed decode leaves no file behind.
template <class Name>
BYTE save_bmp(const char* function, const ORVSDI_CameraData* cd, const void* raw, Name name,
              const ORVSDI_CSC* csc, const ORVSDI_LUT* lut) {
    if (BYTE st = check_named(function, cd, raw, name); st != ORVSDI_STATUS_OK)
        return st;
    DecodedFrame frame;
    // Bottom-up, since BMP files store the last picture line first and the memory can then be
    // written in file order.
    if (BYTE st = frame.decode(SAVE_SITE(function), *cd, raw, csc, lut, true); st != 0)
        return st;
    HANDLE file = create_for_writing(name);
    if (file == INVALID_HANDLE_VALUE) {
        // The error is read before logging, which may change it, and set again afterwards so that
        // the caller's GetLastError still tells why the file did not open.
        const DWORD error = GetLastError();
        record_open_failure(function, name, error);
        SetLastError(error);
        return ORVSDI_STATUS_FAILED;
    }
    const BYTE st = write_bmp(SAVE_SITE(function), file, frame);
    // The handle was opened here, so it is closed whether or not writing succeeded.
    CloseHandle(file);
    return st;
}

template <class Name>
BYTE save_jpeg(const char* function, const ORVSDI_CameraData* cd, const void* raw, Name name,
               int quality, const ORVSDI_CSC* csc, const ORVSDI_LUT* lut) {
    if (BYTE st = check_named(function, cd, raw, name); st != ORVSDI_STATUS_OK)
        return st;
    DecodedFrame frame;
    // Top-down, because write_jpeg feeds the lines to the library from the first picture line on.
    // Decoding also comes before the file is opened, so a refused frame does not touch an existing
    // file.
    if (BYTE st = frame.decode(SAVE_SITE(function), *cd, raw, csc, lut, false); st != 0)
        return st;
    return write_jpeg(SAVE_SITE(function), utf8_path(name), frame, quality);
}

// Both TIFF exports share this body and its records.
template <class Name>
BYTE save_tiff(const ORVSDI_CameraData* cd, const void* raw, Name name, const ORVSDI_CSC* csc,
               const ORVSDI_LUT* lut) {
    // One name stands for both exports, so a log record does not tell the ANSI call from the wide
    // one.
    constexpr char kFunction[] = "ORVSDI_SaveRawToTIFFFileT";
    if (BYTE st = check_named(kFunction, cd, raw, name); st != ORVSDI_STATUS_OK)
        return st;
    DecodedFrame frame;
    // Red first, so the decoder delivers the channels in the order in which they are stored and no
    // later swap is needed.
    if (BYTE st = frame.decode(SAVE_SITE(kFunction), *cd, raw, csc, lut, false, ChannelOrder::Rgb);
        st != 0)
        return st;
    return write_tiff(SAVE_SITE(kFunction), utf8_path(name), frame);
}

} // namespace

} // namespace orvsdi

using namespace orvsdi;

// Writes to a handle that the caller opened. It is not closed here, unlike the one save_bmp
// creates for a name.
BYTE ORVSDI_SaveRawToBMPFileHandle(const ORVSDI_CameraData* cameraData, const void* pRawPixelsC,
                                   HANDLE hFile, const ORVSDI_CSC* pCSC, const ORVSDI_LUT* pLUT) {
    constexpr char kFunction[] = "ORVSDI_SaveRawToBMPFileHandle";
    if (BYTE st = check_frame(kFunction, cameraData, pRawPixelsC); st != ORVSDI_STATUS_OK)
        return st;
    // Both values are refused because CreateFile reports failure with INVALID_HANDLE_VALUE, while
    // a handle that was never set is often null.
    if (!hFile || hFile == INVALID_HANDLE_VALUE)
        return refuse(kFunction, u"hFile is NULL");
    DecodedFrame frame;
    if (BYTE st = frame.decode(SAVE_SITE(kFunction), *cameraData, pRawPixelsC, pCSC, pLUT, true);
        st != 0)
        return st;
    return write_bmp(SAVE_SITE(kFunction), hFile, frame);
}

// The name's type selects the narrow overloads inside save_bmp; the wide export below differs only
// in that and in its log name.
BYTE ORVSDI_SaveRawToBMPFileA(const ORVSDI_CameraData* cameraData, const void* pRawPixelsC,
                              LPCSTR lpszFileName, const ORVSDI_CSC* pCSC, const ORVSDI_LUT* pLUT) {
    return save_bmp("ORVSDI_SaveRawToBMPFileA", cameraData, pRawPixelsC, lpszFileName, pCSC, pLUT);
}

BYTE ORVSDI_SaveRawToBMPFileW(const ORVSDI_CameraData* cameraData, const void* pRawPixelsC,
                              LPCWSTR lpszFileName, const ORVSDI_CSC* pCSC,
                              const ORVSDI_LUT* pLUT) {
    return save_bmp("ORVSDI_SaveRawToBMPFileW", cameraData, pRawPixelsC, lpszFileName, pCSC, pLUT);
}

// The quality is passed on unchecked, as its range is left to the JPEG library.
BYTE ORVSDI_SaveRawToJPGFileA(const ORVSDI_CameraData* cameraData, const void* pRawPixelsC,
                              LPCSTR lpszFileName, int quality, const ORVSDI_CSC* pCSC,
                              const ORVSDI_LUT* pLUT) {
    return save_jpeg("ORVSDI_SaveRawToJPGFileA", cameraData, pRawPixelsC, lpszFileName, quality,
                     pCSC, pLUT);
}

BYTE ORVSDI_SaveRawToJPGFileW(const ORVSDI_CameraData* cameraData, const void* pRawPixelsC,
                              LPCWSTR lpszFileName, int quality, const ORVSDI_CSC* pCSC,
                              const ORVSDI_LUT* pLUT) {
    return save_jpeg("ORVSDI_SaveRawToJPGFileW", cameraData, pRawPixelsC, lpszFileName, quality,
                     pCSC, pLUT);
}

// The reserved argument has no effect on the file.
BYTE ORVSDI_SaveRawToTIFFFileA(const ORVSDI_CameraData* cameraData, const void* pRawPixelsC,
                               LPCSTR lpszFileName, int reserved, const ORVSDI_CSC* pCSC,
                               const ORVSDI_LUT* pLUT) {
    (void)reserved;
    return save_tiff(cameraData, pRawPixelsC, lpszFileName, pCSC, pLUT);
}

BYTE ORVSDI_SaveRawToTIFFFileW(const ORVSDI_CameraData* cameraData, const void* pRawPixelsC,
                               LPCWSTR lpszFileName, int reserved, const ORVSDI_CSC* pCSC,
                               const ORVSDI_LUT* pLUT) {
    (void)reserved;
    return save_tiff(cameraData, pRawPixelsC, lpszFileName, pCSC, pLUT);
}
