/* Types and status codes of the image primitives. */
#pragma once

#include "velm_basetypes.h"

typedef uint8_t Ipp8u;
typedef uint16_t Ipp16u;
typedef uint32_t Ipp32u;
typedef int32_t Ipp32s;
typedef double Ipp64f;
/* Zero is success and the error codes below are all negative, so a caller can test the sign. */
typedef int IppStatus;

typedef struct {
    int width;
    int height;
} IppiSize;

/* x and y place the region inside the image; width and height are its extent, not its far corner. */
typedef struct {
    int x;
    int y;
    int width;
    int height;
} IppiRect;

/* Interpolation modes of the resize primitive. */
#define IPPI_INTER_NN 1

/* ippiReduceBits_16u8u_C1R supports only ippDitherNone of these. */
typedef enum {
    ippDitherNone,
    ippDitherFS,
    ippDitherJJN,
    ippDitherStucki,
    ippDitherBayer
} IppiDitherType;

#define ippStsNoErr 0
#define ippStsSizeErr (-6)
#define ippStsNullPtrErr (-8)
#define ippStsStepErr (-14)
#define ippStsInterpolationErr (-22)
#define ippStsResizeFactorErr (-23)
#define ippStsHistoNofLevelsErr (-32)
#define ippStsWrongIntersectROI (-67)
#define ippStsNotSupportedModeErr (-9999)
#define ippStsNoiseValErr (-34)
#define ippStsDitherLevelsErr (-35)
#define ippStsChannelOrderErr (-60)
