/* The board's device I/O-control protocol: request codes, the request header, answer records,
 * the per-channel error words, access flags and the buffer-data record, with one table of every
 * code, its minimum buffer sizes and where the driver routes it.
 * Shared by the driver, the SDK and tests. Records are packed and little-endian. */
#ifndef VELM_IOCTL_H
#define VELM_IOCTL_H

#include "velm_basetypes.h"
#include "winioctl.h"

#ifdef __cplusplus
#define VELM_IOCTL_CONST constexpr
#define VELM_IOCTL_FN constexpr inline
#define VELM_STATIC_ASSERT(e, m) static_assert(e, m)
#else
#define VELM_IOCTL_CONST static const
#define VELM_IOCTL_FN static inline
#define VELM_STATIC_ASSERT(e, m) _Static_assert(e, m)
#endif

/* ---- Device interfaces ------------------------------------------------------------------- */

#ifdef DEFINE_GUID
/* {EDDE25E4-9980-4876-9217-AD8AA1B92A03}: the board's main interface. */
DEFINE_GUID(GUID_DEVINTERFACE_VELM, 0xEDDE25E4, 0x9980, 0x4876, 0x92, 0x17, 0xAD, 0x8A, 0xA1, 0xB9,
            0x2A, 0x03);
/* {0DDD98B7-9217-4324-B712-3487CC9647CF}: the UART interface (COM-port handles). */
DEFINE_GUID(GUID_DEVINTERFACE_VELM_UART, 0x0DDD98B7, 0x9217, 0x4324, 0xB7, 0x12, 0x34, 0x87, 0xCC,
            0x96, 0x47, 0xCF);
#endif

/* ---- Request codes ------------------------------------------------------------------------ */

#define VELM_DEVICE_TYPE 0xCE32u
#define VELM_CTL(function, method) CTL_CODE(VELM_DEVICE_TYPE, (function), (method), FILE_ANY_ACCESS)

/* Instance and access */
#define VELMCTL_GET_HANDLE VELM_CTL(0x810, METHOD_BUFFERED)
#define VELMCTL_OPEN_CARD VELM_CTL(0x811, METHOD_BUFFERED)
#define VELMCTL_GET_ACCESS_MASK VELM_CTL(0x817, METHOD_BUFFERED)
#define VELMCTL_SET_ACCESS_MASK VELM_CTL(0x818, METHOD_BUFFERED)
#define VELMCTL_GET_LAST_ERROR VELM_CTL(0x819, METHOD_BUFFERED)
#define VELMCTL_SET_CAMERA_EVENT VELM_CTL(0x81B, METHOD_BUFFERED)
/* Board information and registers */
#define VELMCTL_WRITE_MEMORY VELM_CTL(0x801, METHOD_BUFFERED)
#define VELMCTL_READ_MEMORY VELM_CTL(0x802, METHOD_BUFFERED)
#define VELMCTL_GET_CAPS VELM_CTL(0x812, METHOD_BUFFERED)
#define VELMCTL_GET_SLOT_INFO VELM_CTL(0x813, METHOD_BUFFERED)
#define VELMCTL_GET_INTERFACE_GUID VELM_CTL(0x814, METHOD_BUFFERED)
#define VELMCTL_GET_VERSIONS VELM_CTL(0x815, METHOD_BUFFERED)
#define VELMCTL_GET_SDI_REALTIME_STATUS VELM_CTL(0x81A, METHOD_BUFFERED)
#define VELMCTL_LEARN_FRAME_SIZE VELM_CTL(0x830, METHOD_BUFFERED)
#define VELMCTL_GET_STATISTICS VELM_CTL(0x831, METHOD_BUFFERED)
/* Kernel log: no buffers */
#define VELMCTL_LOAD_LOG_OPTIONS VELM_CTL(0x832, METHOD_BUFFERED)
#define VELMCTL_FLUSH_LOG VELM_CTL(0x833, METHOD_BUFFERED)
/* SDI receiver, converter and lookup table */
#define VELMCTL_GET_SDI_STATUS VELM_CTL(0x816, METHOD_BUFFERED)
#define VELMCTL_READ_I2C VELM_CTL(0x840, METHOD_BUFFERED)
#define VELMCTL_WRITE_I2C VELM_CTL(0x841, METHOD_BUFFERED)
#define VELMCTL_COLOR_CONV_SET VELM_CTL(0x843, METHOD_BUFFERED)
#define VELMCTL_COLOR_CONV_GET VELM_CTL(0x844, METHOD_BUFFERED)
#define VELMCTL_SET_RGB_LUT VELM_CTL(0x845, METHOD_BUFFERED)
#define VELMCTL_GET_RGB_LUT VELM_CTL(0x846, METHOD_BUFFERED)
#define VELMCTL_SET_ENABLE_LUT VELM_CTL(0x847, METHOD_BUFFERED)
#define VELMCTL_GET_ENABLE_LUT VELM_CTL(0x848, METHOD_BUFFERED)
/* UART */
#define VELMCTL_SET_UART_BR VELM_CTL(0x901, METHOD_BUFFERED)
#define VELMCTL_GET_UART_BR VELM_CTL(0x902, METHOD_BUFFERED)
#define VELMCTL_UART_READ VELM_CTL(0x903, METHOD_BUFFERED)
#define VELMCTL_UART_WRITE VELM_CTL(0x904, METHOD_BUFFERED)
#define VELMCTL_SET_UART_TIMEOUT VELM_CTL(0x905, METHOD_BUFFERED)
#define VELMCTL_GET_UART_TIMEOUT VELM_CTL(0x906, METHOD_BUFFERED)
#define VELMCTL_UART_FLUSH_RX VELM_CTL(0x907, METHOD_BUFFERED)
#define VELMCTL_UART_GET_RX_COUNT VELM_CTL(0x908, METHOD_BUFFERED)
#define VELMCTL_UART_CREATE_SERIAL_PORT VELM_CTL(0x910, METHOD_BUFFERED)
#define VELMCTL_UART_DELETE_SERIAL_PORT VELM_CTL(0x911, METHOD_BUFFERED)
#define VELMCTL_UART_CREATE_SERIAL_PORT_STR VELM_CTL(0x912, METHOD_BUFFERED)
/* DMA queue requests */
#define VELMCTL_DMA_PREPARE_GRABBING VELM_CTL(0x980, METHOD_BUFFERED)
#define VELMCTL_DMA_START_GRABBING VELM_CTL(0x985, METHOD_BUFFERED)
#define VELMCTL_DMA_STOP_GRABBING VELM_CTL(0x986, METHOD_BUFFERED)
#define VELMCTL_DMA_RESET_CAPTURE VELM_CTL(0x989, METHOD_BUFFERED)
#define VELMCTL_DMA_SET_SNAP_TIMEOUT VELM_CTL(0x98A, METHOD_BUFFERED)
#define VELMCTL_DMA_GET_SNAP_TIMEOUT VELM_CTL(0x98B, METHOD_BUFFERED)
/* Frame memory: direct output, the output buffer is the memory the driver locks */
#define VELMCTL_DMA_SET_IMAGE_BUFFER_0 VELM_CTL(0x981, METHOD_OUT_DIRECT)
#define VELMCTL_DMA_SET_IMAGE_BUFFER_1 VELM_CTL(0x982, METHOD_OUT_DIRECT)
#define VELMCTL_DMA_SET_BUFFER_DATA_0 VELM_CTL(0x983, METHOD_OUT_DIRECT)
#define VELMCTL_DMA_SET_BUFFER_DATA_1 VELM_CTL(0x984, METHOD_OUT_DIRECT)
#define VELMCTL_DMA_SNAP_IMAGE_0 VELM_CTL(0x987, METHOD_OUT_DIRECT)
/* Buffer hand-over */
#define VELMCTL_DMA_LOCK_BUFFER VELM_CTL(0x98C, METHOD_BUFFERED)
#define VELMCTL_DMA_FREE_BUFFER VELM_CTL(0x98D, METHOD_BUFFERED)

/* ---- Request header and answers ------------------------------------------------------------ */

#pragma pack(push, 1)

/* At the start of the input buffer of every request that has one. */
typedef struct VELMCTL_HEADER {
    UCHAR Chnl;   /* 0: channel 0 (video); any other value: channel 1 (embedded audio) */
    ULONG Handle; /* instance key; 0xFFFFFFFF before the client has one */
} VELMCTL_HEADER;

/* Every buffered answer begins with Result. */
typedef struct VELM_ANSWER {
    ULONG Result;
} VELM_ANSWER;

typedef struct VELM_ANSWER_U32 {
    ULONG Result;
    ULONG Value;
} VELM_ANSWER_U32;

typedef struct VELM_ANSWER_U64 {
    ULONG Result;
    ULONG64 Value;
} VELM_ANSWER_U64;

typedef struct VELM_ANSWER_U8 {
    ULONG Result;
    UCHAR Value;
} VELM_ANSWER_U8;

typedef struct VELMCTL_MASK_REQUEST {
    VELMCTL_HEADER Header;
    ULONG Mask;
} VELMCTL_MASK_REQUEST;

typedef struct VELMCTL_EVENT_REQUEST {
    VELMCTL_HEADER Header;
    ULONG64 Event; /* the client's event handle */
} VELMCTL_EVENT_REQUEST;

/* VELMCTL_READ_MEMORY reads only Header and Offset. */
typedef struct VELMCTL_MEMORY_REQUEST {
    VELMCTL_HEADER Header;
    ULONG64 Offset;
    ULONG64 Value;
} VELMCTL_MEMORY_REQUEST;

typedef struct VELMCTL_U32_REQUEST {
    VELMCTL_HEADER Header;
    ULONG Value;
} VELMCTL_U32_REQUEST;

typedef struct VELM_LAST_ERRORS {
    ULONG MainError[2];
    ULONG DmaError[2];
    ULONG UartError[2];
} VELM_LAST_ERRORS;

typedef struct VELM_ANSWER_LAST_ERRORS {
    ULONG Result;
    VELM_LAST_ERRORS Errors;
} VELM_ANSWER_LAST_ERRORS;

enum { VELM_SLOT_TEXT_BYTES = 512, VELM_SLOT_TEXT_COPIED = 254 };

typedef struct VELM_SLOT_INFO {
    ULONG SlotNumber;
    WCHAR Text[VELM_SLOT_TEXT_BYTES / sizeof(WCHAR)]; /* zeroed; at most 127 characters */
} VELM_SLOT_INFO;

typedef struct VELM_ANSWER_SLOT_INFO {
    ULONG Result;
    VELM_SLOT_INFO Slot;
} VELM_ANSWER_SLOT_INFO;

typedef struct VELM_ANSWER_GUID {
    ULONG Result;
    GUID Guid;
} VELM_ANSWER_GUID;

typedef struct VELM_VERSIONS {
    ULONG FpgaImageId;
    ULONG FpgaRevision;
    ULONG DriverSubMinor;
    ULONG DriverMinor;
    ULONG DriverMajor;
    ULONG DriverBuild;
} VELM_VERSIONS;

typedef struct VELM_ANSWER_VERSIONS {
    ULONG Result;
    VELM_VERSIONS Versions;
} VELM_ANSWER_VERSIONS;

typedef struct VELM_ANSWER_FRAME_SIZE {
    ULONG Result;
    ULONG Pixels;
    ULONG Lines;
} VELM_ANSWER_FRAME_SIZE;

/* Answer payload of VELMCTL_GET_SDI_STATUS. */
typedef struct VELM_SDI_STATUS {
    UCHAR Mode; /* 255 when the receiver could not be read */
    UCHAR Status;
    UCHAR SMPTE;
    UCHAR DE1;
    UCHAR Y1_ANC;
    UCHAR Lock;
} VELM_SDI_STATUS;

/* Answer payload of VELMCTL_GET_STATISTICS: 19 words from the statistics registers. */
typedef struct VELM_STATISTICS {
    ULONG Words[19];
} VELM_STATISTICS;

/* Converter set request payload and converter get answer payload. */
typedef struct VELM_CSC_BLOCK {
    ULONG YOff, CrOff, CbOff;
    ULONG Y1, R1, G1, G2, B1;
    UCHAR RMin, RMax, GMin, GMax, BMin, BMax;
    ULONG RedGain, GreenGain, BlueGain;
    UCHAR RedOffset, GreenOffset, BlueOffset;
} VELM_CSC_BLOCK;

enum { VELM_LUT_ENTRIES = 256 };

typedef struct VELM_LUT {
    ULONG Entry[VELM_LUT_ENTRIES]; /* blue bits 0-7, green 8-15, red 16-23, input 24-31 */
} VELM_LUT;

typedef struct VELM_ANSWER_LUT {
    ULONG Result;
    VELM_LUT Lut;
} VELM_ANSWER_LUT;

typedef struct VELMCTL_LUT_REQUEST {
    VELMCTL_HEADER Header;
    VELM_LUT Lut;
} VELMCTL_LUT_REQUEST;

typedef struct VELMCTL_PREPARE_REQUEST {
    VELMCTL_HEADER Header;
    UCHAR PixelFormat; /* video: Video mode; audio: 0 24-bit, non-zero 16-bit samples */
    UCHAR VideoFormat;
    UCHAR DmaFormat;    /* 1: one field per buffer */
    UCHAR Discretes[6]; /* Chip Reset, DVB_ASI, TIM_861, SW_EN, IOPROC_en, Standby */
} VELMCTL_PREPARE_REQUEST;

/* One per registered frame buffer; the client writes user_addr, the driver the rest. */
typedef struct DMA_BUFFER_DATA {
    ULONG fnum;
    ULONG ts;
    ULONG dma_status;
    ULONG64 user_addr;
    UCHAR field;
    ULONG state;
    ULONG n_mdl;
    ULONG n_mdl_buff;
    ULONG buff_index;
    ULONG64 count;
} DMA_BUFFER_DATA;

typedef struct VELM_ANSWER_BUFFER_DATA {
    ULONG Result;
    DMA_BUFFER_DATA Data;
} VELM_ANSWER_BUFFER_DATA;

#pragma pack(pop)

/* dma_status values. Named apart from the SDK interface's frame-status macros of the same
 * values, so that either header may be included first. */
enum VELM_DMA_STATUS { VELM_DMA_STATUS_OK = 0, VELM_DMA_STATUS_ABORTED = 16 };

typedef enum DMA_BUFFER_STATE {
    DMA_BUFFER_FREE = 0,
    DMA_BUFFER_IN_DMA = 1,
    DMA_BUFFER_DMA_DONE = 2,
    DMA_BUFFER_LOCKED = 3,
} DMA_BUFFER_STATE;

VELM_STATIC_ASSERT(sizeof(VELMCTL_HEADER) == 5, "VELMCTL_HEADER is 5 bytes");
VELM_STATIC_ASSERT(offsetof(VELMCTL_HEADER, Handle) == 1, "Handle at 1");
VELM_STATIC_ASSERT(sizeof(VELM_ANSWER_U64) == 12, "u64 answer");
VELM_STATIC_ASSERT(sizeof(VELM_ANSWER_U8) == 5, "u8 answer");
VELM_STATIC_ASSERT(sizeof(VELMCTL_MASK_REQUEST) == 9, "mask request");
VELM_STATIC_ASSERT(sizeof(VELMCTL_EVENT_REQUEST) == 13, "camera event request");
VELM_STATIC_ASSERT(sizeof(VELMCTL_MEMORY_REQUEST) == 21, "write memory request");
VELM_STATIC_ASSERT(offsetof(VELMCTL_MEMORY_REQUEST, Value) == 13, "read memory request is 13");
VELM_STATIC_ASSERT(sizeof(VELM_LAST_ERRORS) == 24, "six error words");
VELM_STATIC_ASSERT(sizeof(VELM_SLOT_INFO) == 516, "VELM_SLOT_INFO is 516 bytes");
VELM_STATIC_ASSERT(sizeof(VELM_ANSWER_SLOT_INFO) == 520, "slot answer");
VELM_STATIC_ASSERT(sizeof(VELM_ANSWER_GUID) == 20, "GUID answer");
VELM_STATIC_ASSERT(sizeof(VELM_VERSIONS) == 24, "VELM_VERSIONS is 24 bytes");
VELM_STATIC_ASSERT(sizeof(VELM_ANSWER_FRAME_SIZE) == 12, "frame size answer");
VELM_STATIC_ASSERT(sizeof(VELM_SDI_STATUS) == 6, "SDI status");
VELM_STATIC_ASSERT(sizeof(VELM_STATISTICS) + 4 == 80, "statistics answer");
VELM_STATIC_ASSERT(sizeof(VELM_CSC_BLOCK) == 53, "VELM_CSC_BLOCK is 53 bytes");
VELM_STATIC_ASSERT(offsetof(VELM_CSC_BLOCK, RMin) == 32, "limits at 32");
VELM_STATIC_ASSERT(offsetof(VELM_CSC_BLOCK, RedGain) == 38, "gains at 38");
VELM_STATIC_ASSERT(offsetof(VELM_CSC_BLOCK, RedOffset) == 50, "offsets at 50");
VELM_STATIC_ASSERT(sizeof(VELMCTL_LUT_REQUEST) == 1029, "lookup table request");
VELM_STATIC_ASSERT(sizeof(VELM_ANSWER_LUT) == 1028, "lookup table answer");
VELM_STATIC_ASSERT(sizeof(VELMCTL_PREPARE_REQUEST) == 14, "prepare request");
VELM_STATIC_ASSERT(sizeof(DMA_BUFFER_DATA) == 45, "DMA_BUFFER_DATA is 45 bytes");
VELM_STATIC_ASSERT(offsetof(DMA_BUFFER_DATA, ts) == 4, "ts at 4");
VELM_STATIC_ASSERT(offsetof(DMA_BUFFER_DATA, dma_status) == 8, "dma_status at 8");
VELM_STATIC_ASSERT(offsetof(DMA_BUFFER_DATA, user_addr) == 12, "user_addr at 12");
VELM_STATIC_ASSERT(offsetof(DMA_BUFFER_DATA, field) == 20, "field at 20");
VELM_STATIC_ASSERT(offsetof(DMA_BUFFER_DATA, state) == 21, "state at 21");
VELM_STATIC_ASSERT(offsetof(DMA_BUFFER_DATA, n_mdl) == 25, "n_mdl at 25");
VELM_STATIC_ASSERT(offsetof(DMA_BUFFER_DATA, n_mdl_buff) == 29, "n_mdl_buff at 29");
VELM_STATIC_ASSERT(offsetof(DMA_BUFFER_DATA, buff_index) == 33, "buff_index at 33");
VELM_STATIC_ASSERT(offsetof(DMA_BUFFER_DATA, count) == 37, "count at 37");
VELM_STATIC_ASSERT(sizeof(VELM_ANSWER_BUFFER_DATA) == 49, "lock answer");

/* ---- Error words ---------------------------------------------------------------------------- */

/* MainError values */
enum VELM_MAIN_ERROR {
    VELM_ERROR_ACCESS_DENIED = 3,      /* the key does not own the flag the request needs */
    VELM_ERROR_FLAG_OWNED = 4,         /* the flag is owned by another key */
    VELM_ERROR_FLAG_NOT_SUPPORTED = 5, /* unsupported flag, or 0x200 without the second window */
    VELM_ERROR_CSC_CHANNEL = 10,       /* converter request on channel 1 */
    VELM_ERROR_EVENT_REFERENCE = 20,   /* the camera event handle could not be referenced */
    VELM_ERROR_I2C_BUSY = 103,         /* the receiver's I2C interface stayed busy */
};

/* DmaError values */
enum VELM_DMA_ERROR {
    VELM_DMA_ERROR_BUFFER_DATA = 27,
    VELM_DMA_ERROR_SNAP_BUFFER = 28,
    VELM_DMA_ERROR_NOT_PREPARED = 45,
    VELM_DMA_ERROR_LOCK_PENDING = 51,
    VELM_DMA_ERROR_STOPPED = 52,
    VELM_DMA_ERROR_SDI_PARAMETERS = 102,
    VELM_DMA_ERROR_TRANSACTION = 210,
    VELM_DMA_ERROR_TRANSFER = 212,
    VELM_DMA_ERROR_NO_FREE_BUFFER = 213,
};

/* ---- Access flags, capabilities, versions --------------------------------------------------- */

#define VELM_ACCESS_BIT0 0x00000001u
#define VELM_ACCESS_UART 0x00000010u
#define VELM_ACCESS_DMA0 0x00000100u
#define VELM_ACCESS_DMA1 0x00000200u
#define VELM_ACCESS_TESTER 0x80000000u
#define VELM_ACCESS_SUPPORTED                                                                      \
    (VELM_ACCESS_BIT0 | VELM_ACCESS_UART | VELM_ACCESS_DMA0 | VELM_ACCESS_DMA1 | VELM_ACCESS_TESTER)

#define VELM_KEY_NONE 0xFFFFFFFFu /* the key a client sends before it has one */

#define VELM_CAPS_UART 0x1ull

enum VELM_DRIVER_VERSION {
    VELM_DRIVER_MAJOR = 2,
    VELM_DRIVER_MINOR = 1,
    VELM_DRIVER_SUB_MINOR = 0,
    VELM_DRIVER_BUILD = 99,
};

/* Register offsets of VELMCTL_READ_MEMORY and VELMCTL_WRITE_MEMORY: 64-bit aligned, inside the
 * 4 KiB window. */
#define VELM_MEMORY_OFFSET_MAX 0xFF8u

/* ---- Where each request goes ------------------------------------------------------------------
 */

typedef enum VELM_ROUTE {
    VELM_ROUTE_DISPATCHER = 0,   /* answered by the dispatcher itself */
    VELM_ROUTE_LOG = 1,          /* no buffers at all */
    VELM_ROUTE_I2C_QUEUE = 2,    /* header check, then the channel's I2C queue */
    VELM_ROUTE_UART = 3,         /* header check, UART presence and access, then the UART */
    VELM_ROUTE_DMA_QUEUE = 4,    /* header check, DMA access, then the channel's DMA queue */
    VELM_ROUTE_FRAME_MEMORY = 5, /* direct output, no header */
} VELM_ROUTE;

typedef struct VELM_IOCTL_INFO {
    ULONG code;
    const char* name;
    ULONG in_min;  /* 0: the input buffer is not read */
    ULONG out_min; /* 0: the output buffer is not written */
    VELM_ROUTE route;
} VELM_IOCTL_INFO;

/* The minimum of the header check before a request is forwarded. */
enum { VELM_HEADER_IN_MIN = 5, VELM_HEADER_OUT_MIN = 4 };

#define VELM_IOCTL_ROW(code, in, out, route)                                                       \
    { code, #code, in, out, route }

VELM_IOCTL_CONST VELM_IOCTL_INFO velm_ioctls[] = {
    VELM_IOCTL_ROW(VELMCTL_GET_HANDLE, 5, 8, VELM_ROUTE_DISPATCHER),
    VELM_IOCTL_ROW(VELMCTL_OPEN_CARD, 5, 4, VELM_ROUTE_DISPATCHER),
    VELM_IOCTL_ROW(VELMCTL_GET_ACCESS_MASK, 5, 8, VELM_ROUTE_DISPATCHER),
    VELM_IOCTL_ROW(VELMCTL_SET_ACCESS_MASK, 9, 4, VELM_ROUTE_DISPATCHER),
    VELM_IOCTL_ROW(VELMCTL_GET_LAST_ERROR, 0, 20, VELM_ROUTE_DISPATCHER),
    VELM_IOCTL_ROW(VELMCTL_SET_CAMERA_EVENT, 13, 4, VELM_ROUTE_DISPATCHER),
    VELM_IOCTL_ROW(VELMCTL_WRITE_MEMORY, 21, 4, VELM_ROUTE_DISPATCHER),
    VELM_IOCTL_ROW(VELMCTL_READ_MEMORY, 13, 12, VELM_ROUTE_DISPATCHER),
    VELM_IOCTL_ROW(VELMCTL_GET_CAPS, 5, 12, VELM_ROUTE_DISPATCHER),
    VELM_IOCTL_ROW(VELMCTL_GET_SLOT_INFO, 5, 520, VELM_ROUTE_DISPATCHER),
    VELM_IOCTL_ROW(VELMCTL_GET_INTERFACE_GUID, 0, 20, VELM_ROUTE_DISPATCHER),
    VELM_IOCTL_ROW(VELMCTL_GET_VERSIONS, 0, 28, VELM_ROUTE_DISPATCHER),
    VELM_IOCTL_ROW(VELMCTL_GET_SDI_REALTIME_STATUS, 5, 5, VELM_ROUTE_DISPATCHER),
    VELM_IOCTL_ROW(VELMCTL_LEARN_FRAME_SIZE, 5, 12, VELM_ROUTE_DISPATCHER),
    VELM_IOCTL_ROW(VELMCTL_GET_STATISTICS, 5, 80, VELM_ROUTE_DISPATCHER),
    VELM_IOCTL_ROW(VELMCTL_LOAD_LOG_OPTIONS, 0, 0, VELM_ROUTE_LOG),
    VELM_IOCTL_ROW(VELMCTL_FLUSH_LOG, 0, 0, VELM_ROUTE_LOG),
    VELM_IOCTL_ROW(VELMCTL_GET_SDI_STATUS, 5, 10, VELM_ROUTE_I2C_QUEUE),
    VELM_IOCTL_ROW(VELMCTL_READ_I2C, 7, 6, VELM_ROUTE_I2C_QUEUE),
    VELM_IOCTL_ROW(VELMCTL_WRITE_I2C, 9, 4, VELM_ROUTE_I2C_QUEUE),
    VELM_IOCTL_ROW(VELMCTL_COLOR_CONV_SET, 58, 4, VELM_ROUTE_DISPATCHER),
    VELM_IOCTL_ROW(VELMCTL_COLOR_CONV_GET, 5, 57, VELM_ROUTE_DISPATCHER),
    VELM_IOCTL_ROW(VELMCTL_SET_RGB_LUT, 1029, 4, VELM_ROUTE_DISPATCHER),
    VELM_IOCTL_ROW(VELMCTL_GET_RGB_LUT, 5, 1028, VELM_ROUTE_DISPATCHER),
    VELM_IOCTL_ROW(VELMCTL_SET_ENABLE_LUT, 6, 4, VELM_ROUTE_DISPATCHER),
    VELM_IOCTL_ROW(VELMCTL_GET_ENABLE_LUT, 5, 5, VELM_ROUTE_DISPATCHER),
    VELM_IOCTL_ROW(VELMCTL_SET_UART_BR, 13, 4, VELM_ROUTE_UART),
    VELM_IOCTL_ROW(VELMCTL_GET_UART_BR, 5, 12, VELM_ROUTE_UART),
    VELM_IOCTL_ROW(VELMCTL_UART_READ, 13, 264, VELM_ROUTE_UART),
    VELM_IOCTL_ROW(VELMCTL_UART_WRITE, 269, 8, VELM_ROUTE_UART),
    VELM_IOCTL_ROW(VELMCTL_SET_UART_TIMEOUT, 25, 4, VELM_ROUTE_UART),
    VELM_IOCTL_ROW(VELMCTL_GET_UART_TIMEOUT, 5, 24, VELM_ROUTE_UART),
    VELM_IOCTL_ROW(VELMCTL_UART_FLUSH_RX, 5, 4, VELM_ROUTE_UART),
    VELM_IOCTL_ROW(VELMCTL_UART_GET_RX_COUNT, 5, 8, VELM_ROUTE_UART),
    VELM_IOCTL_ROW(VELMCTL_UART_CREATE_SERIAL_PORT, 9, 4, VELM_ROUTE_UART),
    VELM_IOCTL_ROW(VELMCTL_UART_DELETE_SERIAL_PORT, 5, 4, VELM_ROUTE_UART),
    VELM_IOCTL_ROW(VELMCTL_UART_CREATE_SERIAL_PORT_STR, 205, 4, VELM_ROUTE_UART),
    VELM_IOCTL_ROW(VELMCTL_DMA_PREPARE_GRABBING, 14, 8, VELM_ROUTE_DMA_QUEUE),
    VELM_IOCTL_ROW(VELMCTL_DMA_START_GRABBING, 9, 4, VELM_ROUTE_DMA_QUEUE),
    VELM_IOCTL_ROW(VELMCTL_DMA_STOP_GRABBING, 5, 4, VELM_ROUTE_DMA_QUEUE),
    VELM_IOCTL_ROW(VELMCTL_DMA_RESET_CAPTURE, 5, 4, VELM_ROUTE_DMA_QUEUE),
    VELM_IOCTL_ROW(VELMCTL_DMA_SET_SNAP_TIMEOUT, 9, 4, VELM_ROUTE_DMA_QUEUE),
    VELM_IOCTL_ROW(VELMCTL_DMA_GET_SNAP_TIMEOUT, 5, 8, VELM_ROUTE_DMA_QUEUE),
    VELM_IOCTL_ROW(VELMCTL_DMA_SET_IMAGE_BUFFER_0, 0, 0, VELM_ROUTE_FRAME_MEMORY),
    VELM_IOCTL_ROW(VELMCTL_DMA_SET_IMAGE_BUFFER_1, 0, 0, VELM_ROUTE_FRAME_MEMORY),
    VELM_IOCTL_ROW(VELMCTL_DMA_SET_BUFFER_DATA_0, 0, 0, VELM_ROUTE_FRAME_MEMORY),
    VELM_IOCTL_ROW(VELMCTL_DMA_SET_BUFFER_DATA_1, 0, 0, VELM_ROUTE_FRAME_MEMORY),
    VELM_IOCTL_ROW(VELMCTL_DMA_SNAP_IMAGE_0, 0, 0, VELM_ROUTE_FRAME_MEMORY),
    VELM_IOCTL_ROW(VELMCTL_DMA_LOCK_BUFFER, 5, 49, VELM_ROUTE_DISPATCHER),
    VELM_IOCTL_ROW(VELMCTL_DMA_FREE_BUFFER, 9, 4, VELM_ROUTE_DISPATCHER),
};

#undef VELM_IOCTL_ROW

enum { VELM_IOCTL_COUNT = sizeof(velm_ioctls) / sizeof(velm_ioctls[0]) };

/* The table row of a code, or NULL for a code the protocol does not have. */
VELM_IOCTL_FN const VELM_IOCTL_INFO* velm_ioctl_info(ULONG code) {
    for (unsigned i = 0; i < VELM_IOCTL_COUNT; ++i) {
        if (velm_ioctls[i].code == code) {
            return &velm_ioctls[i];
        }
    }
    return 0;
}

/* Channel of a header byte: 0 stays 0, anything else is channel 1. */
VELM_IOCTL_FN unsigned velm_channel_of(UCHAR chnl) {
    return chnl != 0 ? 1u : 0u;
}

#ifdef __cplusplus
static_assert(VELMCTL_WRITE_MEMORY == 0xCE322004u && VELMCTL_READ_MEMORY == 0xCE322008u);
static_assert(VELMCTL_GET_HANDLE == 0xCE322040u && VELMCTL_OPEN_CARD == 0xCE322044u);
static_assert(VELMCTL_GET_CAPS == 0xCE322048u && VELMCTL_GET_SLOT_INFO == 0xCE32204Cu);
static_assert(VELMCTL_GET_INTERFACE_GUID == 0xCE322050u && VELMCTL_GET_VERSIONS == 0xCE322054u);
static_assert(VELMCTL_GET_SDI_STATUS == 0xCE322058u && VELMCTL_GET_ACCESS_MASK == 0xCE32205Cu);
static_assert(VELMCTL_SET_ACCESS_MASK == 0xCE322060u && VELMCTL_GET_LAST_ERROR == 0xCE322064u);
static_assert(VELMCTL_GET_SDI_REALTIME_STATUS == 0xCE322068u);
static_assert(VELMCTL_SET_CAMERA_EVENT == 0xCE32206Cu);
static_assert(VELMCTL_LEARN_FRAME_SIZE == 0xCE3220C0u && VELMCTL_GET_STATISTICS == 0xCE3220C4u);
static_assert(VELMCTL_LOAD_LOG_OPTIONS == 0xCE3220C8u && VELMCTL_FLUSH_LOG == 0xCE3220CCu);
static_assert(VELMCTL_READ_I2C == 0xCE322100u && VELMCTL_WRITE_I2C == 0xCE322104u);
static_assert(VELMCTL_COLOR_CONV_SET == 0xCE32210Cu && VELMCTL_COLOR_CONV_GET == 0xCE322110u);
static_assert(VELMCTL_SET_RGB_LUT == 0xCE322114u && VELMCTL_GET_RGB_LUT == 0xCE322118u);
static_assert(VELMCTL_SET_ENABLE_LUT == 0xCE32211Cu && VELMCTL_GET_ENABLE_LUT == 0xCE322120u);
static_assert(VELMCTL_SET_UART_BR == 0xCE322404u && VELMCTL_GET_UART_BR == 0xCE322408u);
static_assert(VELMCTL_UART_READ == 0xCE32240Cu && VELMCTL_UART_WRITE == 0xCE322410u);
static_assert(VELMCTL_SET_UART_TIMEOUT == 0xCE322414u);
static_assert(VELMCTL_GET_UART_TIMEOUT == 0xCE322418u);
static_assert(VELMCTL_UART_FLUSH_RX == 0xCE32241Cu && VELMCTL_UART_GET_RX_COUNT == 0xCE322420u);
static_assert(VELMCTL_UART_CREATE_SERIAL_PORT == 0xCE322440u);
static_assert(VELMCTL_UART_DELETE_SERIAL_PORT == 0xCE322444u);
static_assert(VELMCTL_UART_CREATE_SERIAL_PORT_STR == 0xCE322448u);
static_assert(VELMCTL_DMA_PREPARE_GRABBING == 0xCE322600u);
static_assert(VELMCTL_DMA_SET_IMAGE_BUFFER_0 == 0xCE322606u);
static_assert(VELMCTL_DMA_SET_IMAGE_BUFFER_1 == 0xCE32260Au);
static_assert(VELMCTL_DMA_SET_BUFFER_DATA_0 == 0xCE32260Eu);
static_assert(VELMCTL_DMA_SET_BUFFER_DATA_1 == 0xCE322612u);
static_assert(VELMCTL_DMA_START_GRABBING == 0xCE322614u);
static_assert(VELMCTL_DMA_STOP_GRABBING == 0xCE322618u);
static_assert(VELMCTL_DMA_SNAP_IMAGE_0 == 0xCE32261Eu);
static_assert(VELMCTL_DMA_RESET_CAPTURE == 0xCE322624u);
static_assert(VELMCTL_DMA_SET_SNAP_TIMEOUT == 0xCE322628u);
static_assert(VELMCTL_DMA_GET_SNAP_TIMEOUT == 0xCE32262Cu);
static_assert(VELMCTL_DMA_LOCK_BUFFER == 0xCE322630u && VELMCTL_DMA_FREE_BUFFER == 0xCE322634u);
#endif

#endif /* VELM_IOCTL_H */
