/* hacq.h: the image-acquisition host's interface to an acquisition module ("hAcq" + name).
 *
 * The host loads the module and calls its one export FGInit with a class record that it zeroed;
 * FGInit fills in the interface version, the instance limit, the callbacks and the defaults of
 * the open operator. The host then opens instances through the callbacks and the module calls
 * back into the host (libvelmhalcon.so) for images, memory, globals, error reports and traces.
 *
 * The class record has two layouts: interface version 4 and version 3, in which every field from
 * the first default on lies 16 bytes lower. Both are declared below; HAcqClass is the one
 * HACQ_INTERFACE_VERSION (4 unless defined) chooses at compile time. */
#pragma once

#include "velm_basetypes.h"

#ifndef HACQ_INTERFACE_VERSION
#define HACQ_INTERFACE_VERSION 4
#endif
#if HACQ_INTERFACE_VERSION != 3 && HACQ_INTERFACE_VERSION != 4
#error "HACQ_INTERFACE_VERSION is 3 or 4"
#endif

/* Results of the host and of the callbacks: 1 is success, any other value an error number. */
typedef int32_t HAcqErr;
#define HACQ_OK 1
#define HACQ_ERR_WRONG_COLOR 5301    /* colour space or bits per channel not offered */
#define HACQ_ERR_DEVICE 5302         /* no such device */
#define HACQ_ERR_OPEN 5312           /* the board cannot be opened or gives no image */
#define HACQ_ERR_TRIGGER 5313        /* external trigger not offered */
#define HACQ_ERR_LINE_IN 5314        /* no such input line */
#define HACQ_ERR_COLOR_SPACE 5315    /* no such colour space */
#define HACQ_ERR_PORT 5316           /* no such port */
#define HACQ_ERR_GAIN 5323           /* gain out of range */
#define HACQ_ERR_NOT_SUPPORTED 5327  /* the operation is not offered */
#define HACQ_ERR_INSTANCE_LIMIT 5330 /* the interface's instances are all open */
#define HACQ_ERR_NO_INTERFACE 5331   /* no module, no FGInit, or another interface version */
#define HACQ_ERR_NO_MEMORY 6001      /* the host has no memory for it */
#define HACQ_ERR_PARAMETER 1201      /* an operator's parameter has the wrong type or value */
#define HACQ_ERR_GLOBAL 1202         /* no such global variable */
#define HACQ_ERR_TIMEOUT 5322        /* no image within the time allowed */

/* A parameter value: an integer, a double or a text, and its type. */
#define HACQ_PAR_INT 1
#define HACQ_PAR_DOUBLE 2
#define HACQ_PAR_STRING 4
typedef struct Hcpar {
    union {
        int64_t l;
        double d;
        const char* s;
    } par;
    int32_t type; /* HACQ_PAR_* */
} Hcpar;

/* A key of a host object; none here is given to a module. */
typedef struct HAcqKeyRecord* Hkey;

/* The host's handle of the operator call that runs a callback; modules pass it back unchanged. */
typedef struct HAcqProcRecord* HAcqProc;

/* A byte image: width x height pixels of one 8-bit plane that the host allocated and owns. */
#define HACQ_BYTE_IMAGE 1
typedef struct HAcqImage {
    int32_t width;
    int32_t height;
    uint8_t* plane;
} HAcqImage;

/* Modes of HAccessGlVar. */
#define GV_WRITE_INFO 0
#define GV_READ_INFO 1

/* Global variable 64 (an integer, 1 unless changed): while it is non-zero HNewImage clears each
 * new plane; a module that overwrites every pixel sets it to 0 around its HNewImage calls. */
#define HACQ_GLOBAL_CLEAR_NEW_IMAGES 64

/* An open instance as the host hands it to the module: the open operator's values, written by
 * the host before the open callback, and what the module reports back (width, height, bits per
 * channel, number of channels). The private slot is the module's. */
typedef struct HAcqInstance {
    int32_t width;  /* requested image width, 0: the whole image; the image width after open */
    int32_t height; /* requested image height, likewise */
    int32_t bits_per_channel;
    const char* color_space;
    double gain;
    int32_t external_trigger; /* 0 off, 1 on */
    const char* camera_type;
    const char* device;
    int32_t port;
    int32_t line_in;
    int32_t num_channels;
    void* private_slot;
    /* The host's: the rest of the open operator's values and its copies of the texts above. */
    struct {
        int32_t horizontal_resolution;
        int32_t vertical_resolution;
        int32_t start_row;
        int32_t start_column;
        int32_t field;
        int32_t reserved;
        char color_space[32];
        char camera_type[32];
        char device[32];
    } host;
} HAcqInstance;

/* The callbacks a module installs, in the class record's order. Each answers HACQ_OK or an error
 * number. The instance request answers the instance record that the next open fills, and writes
 * the number of the module's instance slot it gave. */
typedef HAcqInstance* (*HAcqInstanceRequest)(HAcqProc proc_id, int32_t* slot);
typedef HAcqErr (*HAcqOpen)(HAcqProc proc_id, HAcqInstance* instance);
typedef HAcqErr (*HAcqClose)(HAcqProc proc_id, HAcqInstance* instance);
/* Creates the images of one grab with HNewImage into images[] (at most HACQ_MAX_GRAB_IMAGES) and
 * writes their number. */
typedef HAcqErr (*HAcqGrab)(HAcqProc proc_id, HAcqInstance* instance, HAcqImage* images,
                            int32_t* num_images);
typedef HAcqErr (*HAcqGrabStart)(HAcqProc proc_id, HAcqInstance* instance, double max_delay);
typedef HAcqErr (*HAcqGrabAsync)(HAcqProc proc_id, HAcqInstance* instance, HAcqImage* images,
                                 int32_t* num_images, double max_delay);
/* As the grabs, with the region of the image the card delivered (a host region object). */
typedef HAcqErr (*HAcqGrabRegion)(HAcqProc proc_id, HAcqInstance* instance, HAcqImage* images,
                                  int32_t* num_images, void** region);
typedef HAcqErr (*HAcqGrabRegionAsync)(HAcqProc proc_id, HAcqInstance* instance, HAcqImage* images,
                                       int32_t* num_images, void** region, double max_delay);
/* Query q: a text (the module's, not freed) and a list of values, which the host frees when it
 * came from HXAlloc or HXAllocMemCheck. */
typedef HAcqErr (*HAcqInfo)(HAcqProc proc_id, int32_t query, const char** info, Hcpar** values,
                            int32_t* num_values);
typedef HAcqErr (*HAcqSetParam)(HAcqProc proc_id, HAcqInstance* instance, const char* name,
                                Hcpar* values, int32_t num_values);
/* The host passes values[] initialised (HACQ_MAX_PARAM_VALUES entries of integer 0) and
 * *num_values 0. */
typedef HAcqErr (*HAcqGetParam)(HAcqProc proc_id, HAcqInstance* instance, const char* name,
                                Hcpar* values, int32_t* num_values);
typedef HAcqErr (*HAcqSetTable)(HAcqProc proc_id, HAcqInstance* instance, const char* name,
                                const Hcpar* table, int32_t num_entries);
typedef HAcqErr (*HAcqGetTable)(HAcqProc proc_id, HAcqInstance* instance, const char* name,
                                Hcpar** table, int32_t* num_entries);

#define HACQ_MAX_GRAB_IMAGES 8
#define HACQ_MAX_PARAM_VALUES 16
#define HACQ_NUM_DEFAULTS 15
#define HACQ_INSTANCE_ENTRIES 64

/* The defaults of the open operator, in order. */
enum HAcqDefault {
    HACQ_DEF_HORIZONTAL_RESOLUTION,
    HACQ_DEF_VERTICAL_RESOLUTION,
    HACQ_DEF_IMAGE_WIDTH,
    HACQ_DEF_IMAGE_HEIGHT,
    HACQ_DEF_START_ROW,
    HACQ_DEF_START_COLUMN,
    HACQ_DEF_FIELD,
    HACQ_DEF_BITS_PER_CHANNEL,
    HACQ_DEF_COLOR_SPACE,
    HACQ_DEF_GAIN,
    HACQ_DEF_EXTERNAL_TRIGGER,
    HACQ_DEF_CAMERA_TYPE,
    HACQ_DEF_DEVICE,
    HACQ_DEF_PORT,
    HACQ_DEF_LINE_IN
};

/* The header of the class record: version, whether the interface may be used (1), the number
 * of open instances (the host's count, 0 at FGInit), the instance limit and the callbacks. */
#define HACQ_CLASS_HEAD                                                                            \
    int32_t version;                                                                               \
    int32_t enabled;                                                                               \
    int32_t open_instances;                                                                        \
    int32_t max_instances;                                                                         \
    HAcqInstanceRequest request_instance;                                                          \
    HAcqOpen open;                                                                                 \
    HAcqClose close;                                                                               \
    HAcqGrab grab;                                                                                 \
    HAcqGrabStart grab_start;                                                                      \
    HAcqGrabAsync grab_async;                                                                      \
    HAcqGrabRegion grab_region;                                                                    \
    HAcqGrabRegionAsync grab_region_async;                                                         \
    HAcqInfo info;                                                                                 \
    HAcqSetParam set_param;                                                                        \
    HAcqGetParam get_param;                                                                        \
    HAcqSetTable set_table;                                                                        \
    HAcqGetTable get_table;

/* From the defaults on: the defaults, the host's own area and the instance records. */
#define HACQ_CLASS_TAIL                                                                            \
    Hcpar defaults[HACQ_NUM_DEFAULTS];                                                             \
    uint8_t host_area[672];                                                                        \
    HAcqInstance instances[HACQ_INSTANCE_ENTRIES];

typedef struct HAcqClassV4 {
    HACQ_CLASS_HEAD
    void* host_extension[2]; /* the version-4 host's, left alone by the module */
    HACQ_CLASS_TAIL
} HAcqClassV4;

typedef struct HAcqClassV3 {
    HACQ_CLASS_HEAD
    HACQ_CLASS_TAIL
} HAcqClassV3;

#if HACQ_INTERFACE_VERSION == 4
typedef HAcqClassV4 HAcqClass;
#else
typedef HAcqClassV3 HAcqClass;
#endif

/* The module's one export. */
typedef HAcqErr (*HAcqFGInit)(HAcqProc proc_id, HAcqClass* fg_class);

/* The trace switches of the host: IOSpyProcCall is wanted while both are non-zero. */
typedef struct HAcqROInfo {
    int32_t spy;              /* tracing on */
    int32_t spy_framegrabber; /* acquisition modules traced */
} HAcqROInfo;

VELM_EXTERN_C_BEGIN

/* Non-zero while the host checks its memory: modules then allocate with HXAllocMemCheck. */
VELM_API extern int32_t HTraceMemory;
VELM_API extern HAcqROInfo HROInfo;

/* The defaults of the class record, as a list the host frees, and their number. */
VELM_API HAcqErr HFgGetDefaults(HAcqProc proc_id, HAcqClass* fg_class, Hcpar** values,
                                int32_t* num_values);
/* Reads (GV_READ_INFO: into *value_out, an int64_t, double or const char* by the variable's
 * type) or writes (GV_WRITE_INFO: from value, or text for a text variable) global variable
 * `global`. key and index are for variables this host does not have. */
VELM_API HAcqErr HAccessGlVar(HAcqProc proc_id, int32_t global, int32_t mode, void* value_out,
                              double value, char* text, Hkey key, int32_t index);
/* A new byte image (kind HACQ_BYTE_IMAGE) of width x height pixels with a host-owned plane. */
VELM_API HAcqErr HNewImage(HAcqProc proc_id, HAcqImage* image, int32_t kind, int32_t width,
                           int32_t height);
/* Memory the host frees when the operator is done with it. */
VELM_API HAcqErr HXAlloc(HAcqProc proc_id, size_t size, void** memory);
VELM_API HAcqErr HXAllocMemCheck(HAcqProc proc_id, size_t size, const char* file, int32_t line,
                                 int32_t tag, void** memory);
/* Reports the failure of a host call (its text, its error, line and source file). Answers
 * HACQ_OK when the caller is to answer the error itself, else the error it is to answer. */
VELM_API HAcqErr HProcessErr(const char* call, HAcqErr error, int32_t line, const char* file);
/* Traces a host call about to be made (its text, line and source file). */
VELM_API void IOSpyProcCall(const char* call, int32_t line, const char* file);

VELM_EXTERN_C_END

/* The layouts, pinned. */
#ifdef __cplusplus
#define HACQ_LAYOUT_CHECK static_assert
#else
#define HACQ_LAYOUT_CHECK _Static_assert
#endif
HACQ_LAYOUT_CHECK(sizeof(Hcpar) == 16 && offsetof(Hcpar, type) == 8, "Hcpar");
HACQ_LAYOUT_CHECK(sizeof(HAcqImage) == 16 && offsetof(HAcqImage, plane) == 8, "HAcqImage");
HACQ_LAYOUT_CHECK(
    offsetof(HAcqInstance, bits_per_channel) == 8 && offsetof(HAcqInstance, color_space) == 16 &&
        offsetof(HAcqInstance, gain) == 24 && offsetof(HAcqInstance, external_trigger) == 32 &&
        offsetof(HAcqInstance, camera_type) == 40 && offsetof(HAcqInstance, device) == 48 &&
        offsetof(HAcqInstance, port) == 56 && offsetof(HAcqInstance, line_in) == 60 &&
        offsetof(HAcqInstance, num_channels) == 64 && offsetof(HAcqInstance, private_slot) == 72 &&
        offsetof(HAcqInstance, host) == 80 && sizeof(HAcqInstance) == 200,
    "HAcqInstance");
HACQ_LAYOUT_CHECK(offsetof(HAcqClassV4, max_instances) == 12 &&
                      offsetof(HAcqClassV4, request_instance) == 16 &&
                      offsetof(HAcqClassV4, info) == 80 &&
                      offsetof(HAcqClassV4, get_table) == 112 &&
                      offsetof(HAcqClassV4, defaults) == 136 &&
                      offsetof(HAcqClassV4, host_area) == 376 &&
                      offsetof(HAcqClassV4, instances) == 1048,
                  "HAcqClassV4");
HACQ_LAYOUT_CHECK(offsetof(HAcqClassV3, get_table) == 112 &&
                      offsetof(HAcqClassV3, defaults) == 120 &&
                      offsetof(HAcqClassV3, instances) == 1032 &&
                      sizeof(HAcqClassV4) - sizeof(HAcqClassV3) == 16,
                  "HAcqClassV3");
