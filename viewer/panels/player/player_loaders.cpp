// The player's two loaders. Each reads and checks the whole file before the picture changes:
// a file that cannot be opened, read or shown leaves the current picture and says why.
#include "player.h"

#include "bitmap_file.h"

#include "velm/win32/unique_handle.h"

#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace {

constexpr ULONGLONG kFileHeaderSize = 14;
// The largest decoded JPEG the player takes.
constexpr ULONGLONG kMaxJpegBytes = 1ULL << 30;

// The whole file, or nothing after a read error or a short read.
std::unique_ptr<BYTE[]> ReadWholeFile(HANDLE hFile, ULONGLONG& nSize) {
    LARGE_INTEGER size{};
    // SIZE_MAX matters in a 32-bit build, where a file can be larger than any array.
    if (!GetFileSizeEx(hFile, &size) || size.QuadPart < 0 || ULONGLONG(size.QuadPart) > SIZE_MAX)
        return nullptr;
    nSize = ULONGLONG(size.QuadPart);
    // An empty file still gets one byte, so a null result means failure and nothing else; the
    // caller then sees a size of 0.
    std::unique_ptr<BYTE[]> data(new (std::nothrow) BYTE[nSize ? nSize : 1]);
    if (!data)
        return nullptr;
    for (ULONGLONG done = 0; done < nSize;) {
        // ReadFile counts in a DWORD, so a turn asks for at most 1 GiB: a file of 2.5 GiB needs at
        // least three reads. A read of zero bytes before the end counts as failure, as the loop
        // would otherwise never advance.
        const DWORD chunk = DWORD(std::min<ULONGLONG>(nSize - done, 1U << 30));
        DWORD read = 0;
        if (!ReadFile(hFile, data.get() + done, chunk, &read, nullptr) || read == 0)
            return nullptr;
        done += read;
    }
    return data;
}

// The information header and colour table, which follow the 14-byte file header unaligned.
std::vector<BITMAPINFO> AlignedInfo(const BYTE* pFile, size_t nBitsOffset) {
    const size_t bytes = nBitsOffset - kFileHeaderSize;
    // Rounds up to whole 44-byte BITMAPINFO elements, which gives the alignment: an offset of 1078
    // leaves 1064 bytes, hence 25 elements or 1100 bytes. The offset must be at least 14, or the
    // subtraction above wraps.
    std::vector<BITMAPINFO> info((bytes + sizeof(BITMAPINFO) - 1) / sizeof(BITMAPINFO));
    std::memcpy(info.data(), pFile + kFileHeaderSize, bytes);
    return info;
}

// Converts the path to the ANSI code page for the JPEG library, whose file name is a narrow
// string; the result is empty if the conversion fails.
std::string AnsiPath(LPCTSTR lpszPath) {
    int bytes = WideCharToMultiByte(CP_ACP, 0, lpszPath, -1, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0)
        return std::string();
    std::string path(size_t(bytes), '\0');
    WideCharToMultiByte(CP_ACP, 0, lpszPath, -1, path.data(), bytes, nullptr, nullptr);
    // With a length of -1 the count includes the terminating zero: "a.jpg" gives 6, cut here to 5.
    path.resize(size_t(bytes - 1));
    return path;
}

} // namespace

void CPlayer::ShowFileError(UINT nID, LPCTSTR lpszPath) {
    CString format;
    format.LoadString(nID);
    CString text;
    text.Format(format, lpszPath);
    AfxMessageBox(text);
}

// Builds the new bitmap completely before touching the current one. On failure the local CBitmap
// deletes the half-made bitmap and the view keeps its picture.
BOOL CPlayer::ReplacePicture(const BITMAPINFO* pInfo, const void* pBits) {
    const LONG width = pInfo->bmiHeader.biWidth;
    const LONG height = pInfo->bmiHeader.biHeight;
    // A negative height marks a top-down bitmap: -480 means 480 lines. Negating as unsigned avoids
    // overflow for the smallest LONG.
    const UINT lines = UINT(height < 0 ? 0U - UINT(height) : UINT(height));
    CClientDC dc(&m_View);
    CBitmap picture;
    if (!picture.CreateCompatibleBitmap(&dc, int(width), int(lines)) ||
        ::SetDIBits(dc, picture, 0, lines, pBits, pInfo, DIB_RGB_COLORS) != int(lines))
        return FALSE;
    // The view gets the new handle before the old bitmap is deleted, so it never holds a dead one.
    // Detach then passes ownership to m_Picture.
    m_View.SetPicture(picture, CSize(int(width), int(lines)));
    m_Picture.DeleteObject();
    m_Picture.Attach(picture.Detach());
    m_PictureSize = CSize(int(width), int(lines));
    return TRUE;
}

BOOL CPlayer::LoadBitmapFile(LPCTSTR lpszPath) {
    velm::win32::UniqueHandle file(CreateFileW(lpszPath, GENERIC_READ, FILE_SHARE_READ, nullptr,
                                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        ShowFileError(IDS_PLAYER_CANT_OPEN, lpszPath);
        return FALSE;
    }
    ULONGLONG size = 0;
    std::unique_ptr<BYTE[]> data = ReadWholeFile(file.get(), size);
    if (!data) {
        ShowFileError(IDS_PLAYER_CANT_READ, lpszPath);
        return FALSE;
    }
    const std::optional<size_t> bits = BitmapBitsOffset(data.get(), size);
    // The temporary from AlignedInfo lives until the whole condition is evaluated, so its pointer
    // holds during the call.
    if (!bits || !ReplacePicture(AlignedInfo(data.get(), *bits).data(), data.get() + *bits)) {
        ShowFileError(IDS_PLAYER_INVALID, lpszPath);
        return FALSE;
    }
    return TRUE;
}

BOOL CPlayer::LoadJpegFile(LPCTSTR lpszPath) {
    const std::string path = AnsiPath(lpszPath);
    // The library structure only borrows the path's characters, so the string must outlive both
    // ijlRead calls.
    m_Jpeg.JPGFile = path.c_str();
    m_Jpeg.JPGBytes = nullptr;
    m_Jpeg.JPGSizeBytes = 0;
    const BOOL bRead = ijlRead(&m_Jpeg, IJL_JFILE_READPARAMS) == IJL_OK;
    const ULONGLONG width = m_Jpeg.JPGWidth;
    const ULONGLONG height = m_Jpeg.JPGHeight;
    // Rows of a DIB end on a 4-byte boundary: a width of 101 gives 303 bytes and a pad of 1, a
    // width of 100 gives 300 and no pad.
    const ULONGLONG pad = (4 - (3 * width) % 4) % 4;
    const ULONGLONG bytes = (3 * width + pad) * height;
    // A zero byte count catches a width or height of zero.
    if (!bRead || bytes == 0 || bytes > kMaxJpegBytes) {
        m_Jpeg.JPGFile = nullptr;
        ShowFileError(IDS_PLAYER_CANT_READ, lpszPath);
        return FALSE;
    }
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = LONG(width);
    info.bmiHeader.biHeight = LONG(height);
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;

    std::unique_ptr<BYTE[]> buffer(new (std::nothrow) BYTE[bytes]);
    m_Jpeg.DIBBytes = buffer.get();
    m_Jpeg.DIBWidth = DWORD(width);
    // The negative height makes the library write the rows bottom-up, matching the positive
    // biHeight above; if the two disagreed, the picture would stand on its head.
    m_Jpeg.DIBHeight = -LONG(height);
    m_Jpeg.DIBPadBytes = DWORD(pad);
    m_Jpeg.DIBChannels = 3;
    m_Jpeg.DIBColor = IJL_BGR;
    if (m_Jpeg.JPGChannels == 1) {
        m_Jpeg.JPGColor = IJL_G;
    } else if (m_Jpeg.JPGChannels == 3) {
        m_Jpeg.JPGColor = IJL_YCBCR;
    } else {
        m_Jpeg.JPGColor = IJL_OTHER;
        m_Jpeg.DIBColor = IJL_OTHER;
    }
    const BOOL bDecoded = buffer && ijlRead(&m_Jpeg, IJL_JFILE_READWHOLEIMAGE) == IJL_OK &&
                          ReplacePicture(&info, buffer.get());
    // m_Jpeg outlives the local buffer and path, so both pointers are cleared whether decoding
    // worked or not.
    m_Jpeg.DIBBytes = nullptr;
    m_Jpeg.JPGFile = nullptr;
    if (!bDecoded) {
        ShowFileError(IDS_PLAYER_CANT_READ, lpszPath);
        return FALSE;
    }
    return TRUE;
}
