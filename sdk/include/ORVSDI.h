/* ORVSDI: the C interface of the Velmora HD-SDI frame grabber SDK. */
#pragma once

#include <windows.h>

#include <setupapi.h>

#ifdef __cplusplus
extern "C" {
#endif

#define ORVSDI_API VELM_API

/* Status byte returned by every function that reports a status. */
#define ORVSDI_STATUS_OK 0
/* Covers a NULL handle or pointer, a port above 1 and a too small cbSize. It is also the normal
   answer to the size queries of ORVSDI_SnapFrames and ORVSDI_Decode, so there it does not mean
   failure. */
#define ORVSDI_STATUS_INVALID_PARAMETER 1
/* Ends an enumeration loop; ORVSDI_EnumNext leaves the client's record untouched when it returns
   this. */
#define ORVSDI_STATUS_NO_MORE_DEVICES 3
#define ORVSDI_STATUS_ACCESS_DENIED 4
#define ORVSDI_STATUS_NO_MEMORY 5
#define ORVSDI_STATUS_NO_ACCESS 253
/* Logged with the record for a function that exists on port 0 only and was called for another
   port. */
#define ORVSDI_STATUS_NOT_SUPPORTED 254
#define ORVSDI_STATUS_FAILED 255

/* Pixel formats of port 0 (ORVSDI_CameraData.PixelFormat). */
#define PIXEL_FORMAT_YCRCB_20BIT 0
#define PIXEL_FORMAT_YCRCB_16BIT 1
/* Also passed to ORVSDI_Decode as the output format, where it means three bytes per pixel. */
#define PIXEL_FORMAT_RGB_24BIT 2

/* Transfer modes (ORVSDI_CameraData.TransferMode). */
#define TRANSFER_FRAMES 0
#define TRANSFER_FIELDS 1

/* Sample formats of port 1 (ORVSDI_CameraData.AudioSampleFormat). */
#define AUDIO_FORMAT_24BIT 0
#define AUDIO_FORMAT_16BIT 1

/* ORVSDI_CameraStatus.Flags */
#define CAMERA_FLAG_LOCKED 0x01
/* The flags are bits of one byte, so test them with &: 0x03 means a locked signal with audio.
   Without CAMERA_FLAG_LOCKED there is no signal, and video has no frame size yet. */
#define CAMERA_FLAG_AUDIO_PRESENT 0x02

/* ORVSDI_FrameInfo.dwStatus */
#define DMA_STATUS_OK 0
#define DMA_STATUS_FRAME_DROPED 1
#define DMA_STATUS_FIFO_OVERRUN 2
#define DMA_STATUS_ABORTED 16
/* Tells the callback that the grab ended, so a client waiting for frames should stop waiting on
   it, as late_signal_audio does. */
#define DMA_STATUS_DICONNECTED 32

/* ORVSDI_CameraStatus.Mode holds these values as a DWORD, so the width of the enum does not affect
   that structure's layout. */
typedef enum tagORVSDI_CameraMode {
    CAMERA_MODE_PROGRESSIVE = 0,
    CAMERA_MODE_INTERLACED = 1
} ORVSDI_CameraMode;

/* The fields pack into 16 bytes without padding: Standard at 0, Mode at 4, Rate at 8, Width at 10,
   Height at 12, Flags at 15. Clients share this layout, so moving or resizing a field breaks
   binaries built against it. */
typedef struct ORVSDI_CameraStatus {
    DWORD Standard; /* video-standard code of the receiver; 254 and 255: none */
    DWORD Mode;     /* tagORVSDI_CameraMode */
    /* An interlaced Rate of 50 therefore means 25 full frames per second. */
    BYTE Rate;      /* frames per second (fields per second when interlaced) */
    /* Keeps Width on an even offset. */
    BYTE bReserved;
    WORD Width;
    WORD Height;
    BYTE SMPTE;
    BYTE Flags; /* CAMERA_FLAG_* */
} ORVSDI_CameraStatus;

/* Works in both directions: the client chooses the formats, and starting a grab or snapping a
   frame fills in CameraStatus. The same structure then tells the decode and save functions how to
   read the raw frame, so keep the two together. */
typedef struct ORVSDI_CameraData {
    /* A zeroed structure is a valid request, since 0 selects 20-bit YCrCb here, whole frames in
       TransferMode and 24-bit samples in AudioSampleFormat. */
    DWORD PixelFormat;  /* PIXEL_FORMAT_* */
    DWORD TransferMode; /* TRANSFER_* */
    ORVSDI_CameraStatus CameraStatus;
    DWORD AudioSampleFormat; /* AUDIO_FORMAT_* */
} ORVSDI_CameraData;

/* Passed to the callback for good and bad transfers alike, so look at dwStatus before touching the
   buffer. */
typedef struct ORVSDI_FrameInfo {
    DWORD dwFrameNumber;
    DWORD dwTimeStamp;
    /* May be NULL, which the clients test for. It holds dwRawSize bytes; a client that needs the
       frame later copies it inside the callback, as grab_to_bmp does. */
    void* lpRawBuffer;
    DWORD dwRawSize;
    DWORD dwStatus; /* DMA_STATUS_* */
    BYTE bField;
    DWORD dwCount;
} ORVSDI_FrameInfo;

/* Called on the SDK's grab thread, so state shared with other threads needs a lock. pUserData is
   the pointer given to ORVSDI_StartGrab and must stay valid while the grab runs. */
typedef void (*ORVSDI_GrabCallback)(void* pUserData, const ORVSDI_FrameInfo* pFrameInfo);

typedef struct ORVSDI_GrabStat {
    DWORD CameraRate;
    DWORD GrabbingRate;
    DWORD GrabbingCount;
    DWORD DropCount;
    DWORD OverrunCount;
} ORVSDI_GrabStat;

/* Colour-space converter parameters; offsets on the 10-bit scale. */
typedef struct ORVSDI_CSC {
    /* The offsets stay on the 10-bit scale even for 8-bit samples: an 8-bit offset of 16 is
       written as 64. */
    int YOff;
    int CrOff;
    int CbOff;
    float Y1;
    float R1;
    float G1;
    float G2;
    float B1;
    /* The Min and Max pairs bound the 8-bit output of each channel. The scalar converter applies
       the upper bound first, so Min wins if it exceeds Max. */
    BYTE RMin;
    BYTE RMax;
    BYTE GMin;
    BYTE GMax;
    BYTE BMin;
    BYTE BMax;
    /* Spelled signed because plain char may be unsigned, which would lose negative offsets. */
    signed char RedOffset;
    signed char GreenOffset;
    signed char BlueOffset;
    /* Fills the bytes from offset 41 to 44, so that the gains that follow are aligned and the
       structure takes 56 bytes. */
    BYTE bReserved[3];
    float RedGain;
    float GreenGain;
    float BlueGain;
} ORVSDI_CSC;

/* One lookup-table entry: the outputs of the three channels for one input level. */
typedef struct ORVSDI_LUTEntry {
    /* Each channel looks up its own entry. A pixel with blue 10, green 20 and red 30 takes
       Output_B of entry 10, Output_G of entry 20 and Output_R of entry 30. */
    BYTE Output_B;
    BYTE Output_G;
    BYTE Output_R;
    BYTE Input;
} ORVSDI_LUTEntry;

typedef struct ORVSDI_LUT {
    /* With 256 entries, an 8-bit level cannot index outside the table. The table takes 1024 bytes. */
    ORVSDI_LUTEntry Entries[256]; /* indexed by the input level */
} ORVSDI_LUT;

/* Handles: opaque objects owned by the SDK. */
typedef void* ORVSDI_HGRABBER;
/* Both handle types are void pointers, so the compiler accepts one in place of the other; the
   enumeration functions test only for NULL before they cast. */
typedef void* ORVSDI_HDEVENUM;

/* One board of an enumeration; the detail block and the slot text belong to the enumerator. */
typedef struct ORVSDI_EnumData {
    /* ORVSDI_EnumNext rejects a smaller value, and on success overwrites this field along with the
       rest of the record. */
    DWORD cbSize; /* set by the client: at least sizeof(ORVSDI_EnumData) */
    DWORD dwSlotNumber;
    /* Borrowed, not copied: open the board with ORVSDI_InitByHandle before ORVSDI_EnumClose
       deletes the enumerator. */
    SP_DEVICE_INTERFACE_DETAIL_DATA_W* pDeviceInterfaceDetailData;
    WCHAR* lpszSlotName; /* NULL when it was not read */
} ORVSDI_EnumData;

/* Capability bits of ORVSDI_GetDevCaps. */
#ifndef VELM_CAPS_UART
#define VELM_CAPS_UART 0x1ull
#endif

/* Exports in ordinal order. */

/* 1-8: enumeration, grabber instances, versions and capabilities. */
ORVSDI_API ORVSDI_HDEVENUM ORVSDI_EnumInit(void);
ORVSDI_API BYTE ORVSDI_EnumNext(ORVSDI_HDEVENUM hDevEnum, ORVSDI_EnumData* pEnumData);
ORVSDI_API BYTE ORVSDI_EnumClose(ORVSDI_HDEVENUM hDevEnum);
/* Returns NULL when the board does not open, which ORVSDI_Init takes as the cue to try the next
   one. */
ORVSDI_API ORVSDI_HGRABBER
ORVSDI_InitByHandle(SP_DEVICE_INTERFACE_DETAIL_DATA_W* pDeviceInterfaceDetailData);
/* NULL when no board is listed or none opens. Give the handle back with ORVSDI_Done. */
ORVSDI_API ORVSDI_HGRABBER ORVSDI_Init(void);
ORVSDI_API BYTE ORVSDI_Done(ORVSDI_HGRABBER hGrabber);
ORVSDI_API BYTE ORVSDI_GetVersions(ORVSDI_HGRABBER hGrabber, DWORD* pSdkVersion, DWORD* pSdkBuild,
                                   DWORD* pDriverVersion, DWORD* pDriverBuild,
                                   DWORD* pFirmwareRevision, DWORD* pFirmwareImageId);
ORVSDI_API BYTE ORVSDI_GetDevCaps(ORVSDI_HGRABBER hGrabber, ULONGLONG* caps);

/* 9-13: DMA access, buffer count, camera status. */
ORVSDI_API BYTE ORVSDI_GetDMAAccess(ORVSDI_HGRABBER hGrabber, BYTE port);
/* Pairs with ORVSDI_GetDMAAccess, which the clients call per port before they grab or snap. */
ORVSDI_API BYTE ORVSDI_ReleaseDMAAccess(ORVSDI_HGRABBER hGrabber, BYTE port);
ORVSDI_API BYTE ORVSDI_SetBufferCount(ORVSDI_HGRABBER hGrabber, BYTE port, DWORD count);
ORVSDI_API BYTE ORVSDI_GetCameraStatus(ORVSDI_HGRABBER hGrabber, BYTE port,
                                       ORVSDI_CameraStatus* pCameraStatus);
ORVSDI_API BYTE ORVSDI_IsCameraConnected(ORVSDI_HGRABBER hGrabber, BYTE port, BYTE* pConnected);

/* 14-21: colour-space converter and lookup table on the card (port 0). */
ORVSDI_API BYTE ORVSDI_GetDefaultColorSpaceConverterParams(ORVSDI_CSC* pCSC, DWORD reserved);
ORVSDI_API BYTE ORVSDI_GetColorSpaceConverterParams(ORVSDI_HGRABBER hGrabber, BYTE port,
                                                    ORVSDI_CSC* pCSC);
ORVSDI_API BYTE ORVSDI_SetColorSpaceConverterParams(ORVSDI_HGRABBER hGrabber, BYTE port,
                                                    const ORVSDI_CSC* pCSC);
ORVSDI_API BYTE ORVSDI_GetLUT(ORVSDI_HGRABBER hGrabber, BYTE port, ORVSDI_LUT* pLUT);
ORVSDI_API BYTE ORVSDI_SetLUT(ORVSDI_HGRABBER hGrabber, BYTE port, const ORVSDI_LUT* pLUT);
ORVSDI_API BYTE ORVSDI_ClearLUT(ORVSDI_HGRABBER hGrabber, BYTE port);
ORVSDI_API BYTE ORVSDI_EnableLUT(ORVSDI_HGRABBER hGrabber, BYTE port, BYTE enable);
ORVSDI_API BYTE ORVSDI_IsLUTEnable(ORVSDI_HGRABBER hGrabber, BYTE port, BYTE* pEnable);

/* 22-25: lookup-table files. */
ORVSDI_API BYTE ORVSDI_ReadLUTFileW(ORVSDI_LUT* pLUT, LPCWSTR strFileName);
ORVSDI_API BYTE ORVSDI_ReadLUTFileA(ORVSDI_LUT* pLUT, LPCSTR strFileName);
ORVSDI_API BYTE ORVSDI_WriteLUTFileW(const ORVSDI_LUT* pLUT, LPCWSTR strFileName);
ORVSDI_API BYTE ORVSDI_WriteLUTFileA(const ORVSDI_LUT* pLUT, LPCSTR strFileName);

/* 26-32: grabbing, snapping, statistics. */
ORVSDI_API BYTE ORVSDI_StartGrab(ORVSDI_HGRABBER hGrabber, BYTE port, DWORD dwSkipFrame,
                                 ORVSDI_CameraData* pCameraData, ORVSDI_GrabCallback callback,
                                 void* pUserData);
/* A port is stopped before it is started again; late_signal_audio does so even after a first start
   without a signal. */
ORVSDI_API BYTE ORVSDI_StopGrab(ORVSDI_HGRABBER hGrabber, BYTE port);
ORVSDI_API BYTE ORVSDI_GetGrabStat(ORVSDI_HGRABBER hGrabber, BYTE port, ORVSDI_GrabStat* pGrabStat);
/* Call it first with a NULL buffer and size 0 to get the byte count in pdwFrameSize, then again
   with a buffer of that size. */
ORVSDI_API BYTE ORVSDI_SnapFrames(ORVSDI_HGRABBER hGrabber, BYTE port,
                                  ORVSDI_CameraData* pCameraData, void* lpBuffer,
                                  DWORD dwBufferSize, DWORD* pdwFrameSize);
ORVSDI_API BYTE ORVSDI_SetSnapTimeout(ORVSDI_HGRABBER hGrabber, BYTE port, DWORD dwMilliseconds);
ORVSDI_API BYTE ORVSDI_GetSnapTimeout(ORVSDI_HGRABBER hGrabber, BYTE port, DWORD* pdwMilliseconds);
ORVSDI_API BYTE ORVSDI_ResetDMA(ORVSDI_HGRABBER hGrabber, BYTE port);

/* 33-35: pixel conversion and frame decoding. */
ORVSDI_API DWORD ORVSDI_YCrCb10ToRGB(DWORD Y, DWORD Cr, DWORD Cb, const ORVSDI_CSC* pCSC,
                                     const ORVSDI_LUT* pLUT);
ORVSDI_API DWORD ORVSDI_YCrCb8ToRGB(DWORD Y, DWORD Cr, DWORD Cb, const ORVSDI_CSC* pCSC,
                                    const ORVSDI_LUT* pLUT);
/* With pOut NULL it only reports the stride through pStrideSize. The output buffer then needs
   stride times Height bytes. The converter and table pointers may be NULL. */
ORVSDI_API BYTE ORVSDI_Decode(const ORVSDI_CameraData* cameraData, const void* pRawPixels,
                              void* pOut, int* pStrideSize, DWORD outFormat, const ORVSDI_CSC* pCSC,
                              const ORVSDI_LUT* pLUT);

/* 36-42: image files. */
ORVSDI_API BYTE ORVSDI_SaveRawToBMPFileHandle(const ORVSDI_CameraData* cameraData,
                                              const void* pRawPixelsC, HANDLE hFile,
                                              const ORVSDI_CSC* pCSC, const ORVSDI_LUT* pLUT);
ORVSDI_API BYTE ORVSDI_SaveRawToBMPFileA(const ORVSDI_CameraData* cameraData,
                                         const void* pRawPixelsC, LPCSTR lpszFileName,
                                         const ORVSDI_CSC* pCSC, const ORVSDI_LUT* pLUT);
ORVSDI_API BYTE ORVSDI_SaveRawToBMPFileW(const ORVSDI_CameraData* cameraData,
                                         const void* pRawPixelsC, LPCWSTR lpszFileName,
                                         const ORVSDI_CSC* pCSC, const ORVSDI_LUT* pLUT);
ORVSDI_API BYTE ORVSDI_SaveRawToJPGFileA(const ORVSDI_CameraData* cameraData,
                                         const void* pRawPixelsC, LPCSTR lpszFileName, int quality,
                                         const ORVSDI_CSC* pCSC, const ORVSDI_LUT* pLUT);
ORVSDI_API BYTE ORVSDI_SaveRawToJPGFileW(const ORVSDI_CameraData* cameraData,
                                         const void* pRawPixelsC, LPCWSTR lpszFileName, int quality,
                                         const ORVSDI_CSC* pCSC, const ORVSDI_LUT* pLUT);
ORVSDI_API BYTE ORVSDI_SaveRawToTIFFFileA(const ORVSDI_CameraData* cameraData,
                                          const void* pRawPixelsC, LPCSTR lpszFileName,
                                          int reserved, const ORVSDI_CSC* pCSC,
                                          const ORVSDI_LUT* pLUT);
ORVSDI_API BYTE ORVSDI_SaveRawToTIFFFileW(const ORVSDI_CameraData* cameraData,
                                          const void* pRawPixelsC, LPCWSTR lpszFileName,
                                          int reserved, const ORVSDI_CSC* pCSC,
                                          const ORVSDI_LUT* pLUT);

/* 43-50: internal tester and driver-log entry points. */
ORVSDI_API BYTE noexp_ORVSDI_GetTesterAccess(ORVSDI_HGRABBER hGrabber);
ORVSDI_API BYTE noexp_ORVSDI_ReleaseTesterAccess(ORVSDI_HGRABBER hGrabber);
ORVSDI_API BYTE noexp_ORVSDI_WriteConf(ORVSDI_HGRABBER hGrabber, BYTE port, ULONGLONG offset,
                                       ULONGLONG value);
ORVSDI_API BYTE noexp_ORVSDI_ReadConf(ORVSDI_HGRABBER hGrabber, BYTE port, ULONGLONG offset,
                                      ULONGLONG* pValue);
ORVSDI_API BYTE noexp_ORVSDI_WriteI2C(ORVSDI_HGRABBER hGrabber, BYTE port, WORD reg, WORD value);
ORVSDI_API BYTE noexp_ORVSDI_ReadI2C(ORVSDI_HGRABBER hGrabber, BYTE port, WORD reg, WORD* pValue);
ORVSDI_API BYTE noexp_ORVSDI_LoadLogOptions(ORVSDI_HGRABBER hGrabber);
ORVSDI_API BYTE noexp_ORVSDI_FlushLog(ORVSDI_HGRABBER hGrabber);

#ifdef __cplusplus
}
#endif
