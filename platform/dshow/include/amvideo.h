/* Video formats: bitmap headers and the VIDEOINFO family, with their Windows sizes. */
#pragma once

#include "velm_basetypes.h"
#include "winuser.h"

/* Counts units of 100 ns, so one second is 10000000. */
typedef LONGLONG REFERENCE_TIME;

#include "velm_bitmapinfo.h"

/* The first character lands in the lowest byte: 'Y','U','Y','2' gives 0x32595559. The BYTE casts
   keep a negative char from spreading its sign over the other bytes. */
#define MAKEFOURCC(a, b, c, d)                                                                     \
    ((DWORD)(BYTE)(a) | ((DWORD)(BYTE)(b) << 8) | ((DWORD)(BYTE)(c) << 16) |                       \
     ((DWORD)(BYTE)(d) << 24))

#define iPALETTE_COLORS 256
#define iMASK_COLORS 3

typedef struct tagVIDEOINFOHEADER {
    RECT rcSource;
    RECT rcTarget;
    DWORD dwBitRate;
    DWORD dwBitErrorRate;
    REFERENCE_TIME AvgTimePerFrame;
    BITMAPINFOHEADER bmiHeader;
} VIDEOINFOHEADER;

typedef struct tagTRUECOLORINFO {
    DWORD dwBitMasks[iMASK_COLORS];
    RGBQUAD bmiColors[iPALETTE_COLORS];
} TRUECOLORINFO;

typedef struct tagVIDEOINFO {
    RECT rcSource;
    RECT rcTarget;
    DWORD dwBitRate;
    DWORD dwBitErrorRate;
    REFERENCE_TIME AvgTimePerFrame;
    BITMAPINFOHEADER bmiHeader;
    /* The members overlap. TrueColorInfo is the largest with 12 + 1024 bytes, so the struct needs
       88 + 1036 = 1124, padded to 1128 for its 8-byte members. */
    union {
        RGBQUAD bmiColors[iPALETTE_COLORS];
        DWORD dwBitMasks[iMASK_COLORS];
        TRUECOLORINFO TrueColorInfo;
    };
} VIDEOINFO;

typedef struct tagVIDEOINFOHEADER2 {
    RECT rcSource;
    RECT rcTarget;
    DWORD dwBitRate;
    DWORD dwBitErrorRate;
    REFERENCE_TIME AvgTimePerFrame;
    DWORD dwInterlaceFlags;
    DWORD dwCopyProtectFlags;
    DWORD dwPictAspectRatioX;
    DWORD dwPictAspectRatioY;
    union {
        DWORD dwControlFlags;
        DWORD dwReserved1;
    };
    DWORD dwReserved2;
    BITMAPINFOHEADER bmiHeader;
} VIDEOINFOHEADER2;

#define AMINTERLACE_IsInterlaced 0x00000001
#define AMINTERLACE_1FieldPerSample 0x00000002
#define AMINTERLACE_Field1First 0x00000004

/* Bytes of one row (rounded up to 32 bits) times the rows. */
#define WIDTHBYTES(bits) ((DWORD)(((bits) + 31) & (~31)) / 8)
/* A 24-bit row of 101 pixels has 2424 bits, rounded up to 2432, or 304 bytes. */
#define DIBWIDTHBYTES(bi) (DWORD) WIDTHBYTES((DWORD)(bi).biWidth*(DWORD)(bi).biBitCount)
#define _DIBSIZE(bi) (DIBWIDTHBYTES(bi) * (DWORD)(bi).biHeight)
/* A negative biHeight marks a top-down bitmap. With height -2 and 304-byte rows the DWORD product
   wraps, and multiplying by -1 wraps it back to 608. */
#define DIBSIZE(bi) ((bi).biHeight < 0 ? (-1) * (_DIBSIZE(bi)) : _DIBSIZE(bi))

/* Does not fit VIDEOINFOHEADER2, whose bmiHeader sits at offset 72 and not 48. */
#define HEADER(pVideoInfo) (&(((VIDEOINFOHEADER*)(pVideoInfo))->bmiHeader))
#define SIZE_PALETTE (iPALETTE_COLORS * sizeof(RGBQUAD))

static_assert(sizeof(BITMAPINFOHEADER) == 40, "BITMAPINFOHEADER has its Windows size");
static_assert(sizeof(VIDEOINFOHEADER) == 88, "VIDEOINFOHEADER has its Windows size");
static_assert(sizeof(VIDEOINFO) == 1128, "VIDEOINFO has its Windows size");
static_assert(sizeof(VIDEOINFOHEADER2) == 112, "VIDEOINFOHEADER2 has its Windows size");
