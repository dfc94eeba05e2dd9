/* JPEG decoding into device-independent bitmaps. A JPEG_CORE_PROPERTIES record is set up by
 * ijlInit, described by the caller, read with ijlRead and released with ijlFree. */
#pragma once

#include "velm_basetypes.h"

typedef enum {
    IJL_OK = 0,
    IJL_EXCEPTION_DETECTED = -1,
    IJL_INVALID_ENCODER = -2,
    IJL_UNSUPPORTED_BYTES_PER_PIXEL = -4,
    IJL_MEMORY_ERROR = -5,
    IJL_INVALID_JPEG_PROPERTIES = -8,
    IJL_INVALID_FILENAME = -10,
    IJL_ERROR_EOF = -11,
    IJL_ERR_NOT_JPEG = -13,
    IJL_ERR_DATA = -17,
    IJL_INVALID_PTR = -19,
    IJL_NOT_INITIALISED = -20,
} IJLERR;

typedef enum {
    IJL_JFILE_READPARAMS = 0,     /* the image parameters of the file JPGFile */
    IJL_JBUFF_READPARAMS = 1,     /* the same of the JPGSizeBytes bytes at JPGBytes */
    IJL_JFILE_READWHOLEIMAGE = 2, /* decode the file into DIBBytes */
    IJL_JBUFF_READWHOLEIMAGE = 3, /* decode the buffer into DIBBytes */
} IJLIOTYPE;

typedef enum {
    IJL_PAD1 = 0,
    IJL_RGB = 1,
    IJL_BGR = 2,
    IJL_YCBCR = 3,
    IJL_G = 4,
    IJL_OTHER = 255,
} IJL_COLOR;

typedef enum {
    IJL_NONE = 0,
    IJL_411 = 1,
    IJL_422 = 2,
} IJL_JPGSUBSAMPLING;

typedef struct {
    DWORD UseJPEGPROPERTIES; /* not used: the fields below describe everything */

    /* The bitmap: DIBHeight > 0 fills rows top line first, DIBHeight < 0 bottom line first
     * (the row order of a bottom-up DIB). Each row is DIBWidth * DIBChannels bytes followed by
     * DIBPadBytes. DIBColor: IJL_BGR or IJL_RGB with 3 channels, IJL_G with 1. */
    BYTE* DIBBytes;
    DWORD DIBWidth;
    int DIBHeight;
    DWORD DIBPadBytes;
    DWORD DIBChannels;
    IJL_COLOR DIBColor;
    IJL_JPGSUBSAMPLING DIBSubsampling;

    /* The JPEG: a file name (Windows or POSIX path) or a memory buffer. A file that is missing or
     * not a regular file gives IJL_INVALID_FILENAME, one of more than 256 MiB IJL_MEMORY_ERROR,
     * both before any byte is read. The READPARAMS calls
     * fill width, height and channels, and JPGColor (IJL_G for 1 channel, IJL_YCBCR for 3,
     * IJL_OTHER otherwise); the caller may set JPGColor before reading the image. */
    const char* JPGFile;
    BYTE* JPGBytes;
    DWORD JPGSizeBytes;
    DWORD JPGWidth;
    DWORD JPGHeight;
    DWORD JPGChannels;
    IJL_COLOR JPGColor;
    IJL_JPGSUBSAMPLING JPGSubsampling;
    DWORD JPGThumbWidth;
    DWORD JPGThumbHeight;

    DWORD cconversion_reqd;
    DWORD upsampling_reqd;
    DWORD jquality;

    void* jprops; /* the library's own state */
} JPEG_CORE_PROPERTIES;

VELM_EXTERN_C_BEGIN

VELM_API IJLERR ijlInit(JPEG_CORE_PROPERTIES* jcprops);
VELM_API IJLERR ijlFree(JPEG_CORE_PROPERTIES* jcprops);
/* Every failure, a corrupt or truncated JPEG included, is returned as an error code. */
VELM_API IJLERR ijlRead(JPEG_CORE_PROPERTIES* jcprops, IJLIOTYPE iotype);

VELM_EXTERN_C_END
