/* The record-module interface of the video editor's capture window. The host loads a record
 * module and calls its one export, RecEntry, with a selector and up to three records:
 *
 *     int RecEntry(int selector, void* standard, void* first, void* second);
 *
 * `standard` is always a RecStdParams; what `first` and `second` are depends on the selector (see
 * each record). Records are packed: every position is fixed by the interface, pointers take 8
 * bytes and are often unaligned (copy them with memcpy when their address is taken), wide
 * characters take 2 bytes. A record is valid only during the call that passes it, except the
 * instance record, which the module allocates through the host's memory functions at
 * REC_SEL_OPEN and frees at REC_SEL_CLOSE.
 *
 * The host's order: STARTUP, SETUP_INFO, OPEN, SHOW_OPTIONS (when asked), PREVIEW_WINDOW,
 * START_STREAMS, FRAME_RATE, FORMAT_REPORT; per recording PREP_RECORD, START_RECORDING,
 * CAPTURE_STEP until it has the frames it wants or a step answers nonzero, STOP_RECORDING and
 * RELEASE_MOVIE; then CLOSE and SHUTDOWN. Every call is made on the host's GUI thread, and every
 * callback is made by the module on that thread. */
#ifndef VELM_RECMOD_H
#define VELM_RECMOD_H

#include "velm_basetypes.h"

#include <stddef.h>
#include <stdint.h>

#ifndef __cplusplus
#include <assert.h>
#endif

/* Selectors. */
#define REC_SEL_SHUTDOWN 1        /* no records */
#define REC_SEL_OPEN 2            /* first: void** for the instance; second: RecOpenParams */
#define REC_SEL_CLOSE 3           /* first: RecInstance */
#define REC_SEL_START_RECORDING 5 /* first: RecInstance; second: RecStartInfo */
#define REC_SEL_CAPTURE_STEP 6    /* first: RecInstance */
#define REC_SEL_STOP_RECORDING 7  /* first: RecInstance */
#define REC_SEL_RELEASE_MOVIE 8   /* first: RecInstance */
#define REC_SEL_SHOW_OPTIONS 11   /* first: RecInstance; second: RecOptions */
#define REC_SEL_START_STREAMS 12  /* first: RecInstance; second: RecPreview or NULL */
#define REC_SEL_FRAME_RATE 14     /* first: RecInstance; second: RecRateReport */
#define REC_SEL_PREVIEW_WINDOW 15 /* first: RecInstance; second: RecPreview */
#define REC_SEL_SETUP_INFO 19     /* second: RecSetupInfo */
#define REC_SEL_FORMAT_REPORT 21  /* first: RecInstance; second: RecFormatReport */
#define REC_SEL_STARTUP 26        /* first: RecInfo */
#define REC_SEL_PREP_RECORD 28    /* first: RecInstance; second: RecPrepParams */

/* The answer of REC_SEL_STARTUP when the module is ready; any other is a refusal. */
#define REC_STARTUP_READY 400

/* The marker a module keeps in its instance record. */
#define REC_INSTANCE_MARKER 0x200F1

/* The host suite every instance holds from REC_SEL_OPEN to REC_SEL_CLOSE. */
#define REC_ERROR_SUITE_NAME "Premiere Error Suite"
#define REC_ERROR_SUITE_VERSION 2

VELM_EXTERN_C_BEGIN

/* --- Host functions --- */

/* Host memory; a block is the caller's until it frees it. NULL when there is none. */
typedef void* (*RecAllocFn)(uint32_t size);
typedef void (*RecFreeFn)(void* block);

/* The capture status: text NULL asks only for the host's answer; nonzero ends the capture. */
typedef int32_t (*RecStatusFn)(void* context, const char* text, int32_t counter);
/* The host's say on a recording about to start; nonzero means it objects. */
typedef int32_t (*RecStartFn)(void* context, void* start_info, void* instance, void* start_info2);
/* The size and rate of the pictures: rate points to {scale, rate, divisor}. */
typedef int32_t (*RecSizeReportFn)(void* context, int32_t pixel_aspect_num,
                                   int32_t pixel_aspect_den, int32_t width, int32_t height,
                                   const int32_t* rate, int32_t reserved);

/* Suites by name and version; 0 when the host gave it. */
typedef int32_t (*RecAcquireSuiteFn)(const char* name, int32_t version, const void** suite);
typedef int32_t (*RecReleaseSuiteFn)(const char* name, int32_t version);

#pragma pack(push, 1)

typedef struct RecMemoryTable {
    RecAllocFn alloc; /* 0 */
    RecFreeFn free;   /* 8 */
} RecMemoryTable;

typedef struct RecMemoryFuncs {
    int32_t version;             /* 0 */
    int32_t reserved;            /* 4 */
    const RecMemoryTable* table; /* 8 */
} RecMemoryFuncs;

/* What the module calls when the capture's frame rate changed: notify(self). */
typedef struct RecHostNotice RecHostNotice;
struct RecHostNotice {
    void (*notify)(RecHostNotice* self); /* 0 */
};

typedef struct RecHostAccess {
    int32_t version;           /* 0 */
    RecAcquireSuiteFn acquire; /* 4 */
    RecHostNotice* notice;     /* 12 */
    RecReleaseSuiteFn release; /* 20 */
} RecHostAccess;

/* "Premiere Error Suite", version 2: the host shows an error of a module to the user. */
typedef struct RecErrorSuite {
    int32_t (*report)(int32_t kind, const WCHAR* title, const WCHAR* detail);
} RecErrorSuite;

/* Passed with every selector. */
typedef struct RecStdParams {
    int32_t interface_version;    /* 0: 4, 6, 8 or 11 */
    const RecMemoryFuncs* memory; /* 4 */
    RecHostAccess* host;          /* 12 */
} RecStdParams;

/* REC_SEL_STARTUP: the module describes itself. */
typedef struct RecInfo {
    int32_t reserved0;       /* 0 */
    uint32_t class_id;       /* 4: four characters, the first in the highest byte */
    uint32_t file_type;      /* 8: likewise */
    int32_t can_video;       /* 12: 1 with a locked input */
    int32_t can_audio;       /* 16: 1 with embedded audio */
    int32_t flags20[3];      /* 20, 24, 28 */
    int32_t one32;           /* 32 */
    int32_t flags36[2];      /* 36, 40 */
    int32_t one44[2];        /* 44, 48 */
    int32_t flag52;          /* 52 */
    int32_t one56;           /* 56 */
    int32_t reserved60;      /* 60 */
    int32_t flag64;          /* 64 */
    int32_t one68;           /* 68 */
    int32_t module_version;  /* 72: 11 */
    int32_t one76;           /* 76 */
    uint8_t reserved80[64];  /* 80 */
    int32_t flag144;         /* 144 */
    int32_t fps;             /* 148 */
    int32_t one152;          /* 152 */
    int32_t min_width;       /* 156: 360 */
    int32_t min_height;      /* 160: 240 */
    int32_t max_width;       /* 164: 1920 */
    int32_t max_height;      /* 168: 1080 */
    int32_t packed_size;     /* 172: width x 65536 + height */
    int32_t width;           /* 176 */
    int32_t height;          /* 180 */
    WCHAR name[256];         /* 184 */
    uint8_t reserved696[12]; /* 696 */
    char class_guid[37];     /* 708: "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX" */
} RecInfo;

/* REC_SEL_OPEN: the host's capture context. */
typedef struct RecOpenParams {
    uint64_t host_data;          /* 0: kept in the instance at 8 */
    uint8_t reserved8[20];       /* 8 */
    void* context;               /* 28: the first argument of every callback */
    const int32_t* settings;     /* 36: two values for the instance's block, or NULL */
    RecSizeReportFn size_report; /* 44 */
    int16_t show_dialog;         /* 52 */
} RecOpenParams;

/* The module's instance, from REC_SEL_OPEN to REC_SEL_CLOSE. */
typedef struct RecInstance {
    int32_t interface_version;   /* 0 */
    int32_t reserved4;           /* 4 */
    uint64_t host_data;          /* 8 */
    int32_t record_video;        /* 16 */
    int32_t record_audio;        /* 20 */
    RecStatusFn status;          /* 24 */
    RecStartFn start;            /* 32 */
    RecSizeReportFn size_report; /* 40 */
    const void* error_suite;     /* 48 */
    void* context;               /* 56 */
    HWND preview_window;         /* 64 */
    int32_t preview_rect[4];     /* 72: left, top, width, height */
    int32_t preview_flags;       /* 88 */
    int32_t reserved92;          /* 92 */
    int32_t* block;              /* 96: 8 bytes of host memory */
    int32_t width;               /* 104 */
    int32_t height;              /* 108 */
    int32_t pixel_aspect;        /* 112: 100 */
    int32_t prep_value619;       /* 116 */
    int32_t prep_value610;       /* 120 */
    int32_t counter;             /* 124: capture steps taken */
    int32_t marker;              /* 128: REC_INSTANCE_MARKER */
    int32_t reserved132;         /* 132 */
} RecInstance;

/* REC_SEL_SHOW_OPTIONS. The block holds the video choice at 0 and the audio choice at 4. */
typedef struct RecOptions {
    uint64_t reserved0; /* 0 */
    int32_t no_dialog;  /* 8: nonzero, the module shows nothing */
    int32_t* block;     /* 12: 8 bytes, allocated by the module when NULL; the host frees it */
} RecOptions;

/* REC_SEL_PREVIEW_WINDOW and REC_SEL_START_STREAMS. */
typedef struct RecPreview {
    HWND window;     /* 0 */
    int32_t rect[4]; /* 8: left, top, width, height */
    int32_t flags;   /* 24 */
} RecPreview;

/* REC_SEL_FRAME_RATE. */
typedef struct RecRateReport {
    int32_t reserved0; /* 0 */
    int16_t fps;       /* 4 */
    int16_t fraction;  /* 6 */
} RecRateReport;

/* REC_SEL_SETUP_INFO. */
typedef struct RecSetupInfo {
    int32_t has_setup;   /* 0 */
    int32_t setup_count; /* 4 */
    char name[256];      /* 8 */
} RecSetupInfo;

/* REC_SEL_FORMAT_REPORT. */
typedef struct RecFormatReport {
    int32_t reserved0;      /* 0 */
    int32_t fps_x100;       /* 4 */
    int32_t scale;          /* 8: 100 */
    int32_t reserved12;     /* 12 */
    int32_t width;          /* 16 */
    int32_t height;         /* 20 */
    uint8_t reserved24[12]; /* 24 */
    int32_t pixel_aspect;   /* 36 */
    int32_t reserved40;     /* 40 */
    int32_t sample_rate;    /* 44 */
    int32_t one48;          /* 48 */
    int32_t one52;          /* 52 */
} RecFormatReport;

/* REC_SEL_PREP_RECORD. */
typedef struct RecPrepParams {
    uint8_t reserved0[12];  /* 0 */
    int32_t record_video;   /* 12 */
    int32_t record_audio;   /* 16 */
    uint8_t reserved20[54]; /* 20 */
    WCHAR file_name[256];   /* 74 */
    uint8_t reserved586[8]; /* 586 */
    RecStatusFn status;     /* 594 */
    RecStartFn start;       /* 602 */
    int32_t value610;       /* 610 */
    uint8_t reserved614;    /* 614 */
    int16_t fps;            /* 615 */
    int16_t fraction;       /* 617 */
    int32_t value619;       /* 619 */
} RecPrepParams;

/* REC_SEL_START_RECORDING: filled by the module. */
typedef struct RecStartInfo {
    int32_t started;       /* 0 */
    int32_t one4;          /* 4 */
    char timecode[31];     /* 8: "00;00;00;00" for interface version 4 */
    uint8_t reserved39[4]; /* 39 */
    int32_t fps;           /* 43 */
    int32_t one47;         /* 47 */
} RecStartInfo;

#pragma pack(pop)

/* The module's one export. */
VELM_API int RecEntry(int selector, void* standard, void* first, void* second);
typedef int (*RecEntryFn)(int selector, void* standard, void* first, void* second);

VELM_EXTERN_C_END

/* Every position above is part of the interface. */
#define REC_AT(record, member, offset) static_assert(offsetof(record, member) == (offset), #member)
#define REC_SIZE(record, size) static_assert(sizeof(record) == (size), #record)
static_assert(sizeof(void*) == 8, "records hold 8-byte pointers");
REC_AT(RecMemoryFuncs, table, 8);
REC_AT(RecHostAccess, notice, 12);
REC_AT(RecStdParams, memory, 4);
REC_AT(RecStdParams, host, 12);
REC_SIZE(RecStdParams, 20);
REC_AT(RecInfo, class_id, 4);
REC_AT(RecInfo, file_type, 8);
REC_AT(RecInfo, can_video, 12);
REC_AT(RecInfo, can_audio, 16);
REC_AT(RecInfo, flags20, 20);
REC_AT(RecInfo, one32, 32);
REC_AT(RecInfo, flags36, 36);
REC_AT(RecInfo, one44, 44);
REC_AT(RecInfo, flag52, 52);
REC_AT(RecInfo, one56, 56);
REC_AT(RecInfo, flag64, 64);
REC_AT(RecInfo, one68, 68);
REC_AT(RecInfo, module_version, 72);
REC_AT(RecInfo, one76, 76);
REC_AT(RecInfo, flag144, 144);
REC_AT(RecInfo, fps, 148);
REC_AT(RecInfo, one152, 152);
REC_AT(RecInfo, min_width, 156);
REC_AT(RecInfo, max_height, 168);
REC_AT(RecInfo, packed_size, 172);
REC_AT(RecInfo, width, 176);
REC_AT(RecInfo, height, 180);
REC_AT(RecInfo, name, 184);
REC_AT(RecInfo, reserved696, 696);
REC_AT(RecInfo, class_guid, 708);
REC_SIZE(RecInfo, 745);
REC_AT(RecOpenParams, context, 28);
REC_AT(RecOpenParams, settings, 36);
REC_AT(RecOpenParams, size_report, 44);
REC_AT(RecOpenParams, show_dialog, 52);
REC_SIZE(RecOpenParams, 54);
REC_AT(RecInstance, host_data, 8);
REC_AT(RecInstance, record_video, 16);
REC_AT(RecInstance, record_audio, 20);
REC_AT(RecInstance, status, 24);
REC_AT(RecInstance, start, 32);
REC_AT(RecInstance, size_report, 40);
REC_AT(RecInstance, error_suite, 48);
REC_AT(RecInstance, context, 56);
REC_AT(RecInstance, preview_window, 64);
REC_AT(RecInstance, preview_rect, 72);
REC_AT(RecInstance, preview_flags, 88);
REC_AT(RecInstance, block, 96);
REC_AT(RecInstance, width, 104);
REC_AT(RecInstance, height, 108);
REC_AT(RecInstance, pixel_aspect, 112);
REC_AT(RecInstance, prep_value619, 116);
REC_AT(RecInstance, prep_value610, 120);
REC_AT(RecInstance, counter, 124);
REC_AT(RecInstance, marker, 128);
REC_SIZE(RecInstance, 136);
REC_AT(RecOptions, no_dialog, 8);
REC_AT(RecOptions, block, 12);
REC_SIZE(RecOptions, 20);
REC_AT(RecPreview, rect, 8);
REC_AT(RecPreview, flags, 24);
REC_SIZE(RecPreview, 28);
REC_AT(RecRateReport, fps, 4);
REC_AT(RecRateReport, fraction, 6);
REC_SIZE(RecRateReport, 8);
REC_AT(RecSetupInfo, setup_count, 4);
REC_AT(RecSetupInfo, name, 8);
REC_SIZE(RecSetupInfo, 264);
REC_AT(RecFormatReport, fps_x100, 4);
REC_AT(RecFormatReport, scale, 8);
REC_AT(RecFormatReport, width, 16);
REC_AT(RecFormatReport, height, 20);
REC_AT(RecFormatReport, pixel_aspect, 36);
REC_AT(RecFormatReport, sample_rate, 44);
REC_AT(RecFormatReport, one48, 48);
REC_AT(RecFormatReport, one52, 52);
REC_SIZE(RecFormatReport, 56);
REC_AT(RecPrepParams, record_video, 12);
REC_AT(RecPrepParams, record_audio, 16);
REC_AT(RecPrepParams, file_name, 74);
REC_AT(RecPrepParams, status, 594);
REC_AT(RecPrepParams, start, 602);
REC_AT(RecPrepParams, value610, 610);
REC_AT(RecPrepParams, fps, 615);
REC_AT(RecPrepParams, fraction, 617);
REC_AT(RecPrepParams, value619, 619);
REC_SIZE(RecPrepParams, 623);
REC_AT(RecStartInfo, one4, 4);
REC_AT(RecStartInfo, timecode, 8);
REC_AT(RecStartInfo, fps, 43);
REC_AT(RecStartInfo, one47, 47);
REC_SIZE(RecStartInfo, 51);
#undef REC_AT
#undef REC_SIZE

#endif
