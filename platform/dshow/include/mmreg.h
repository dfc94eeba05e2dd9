/* Audio formats: WAVEFORMATEX and WAVEFORMATEXTENSIBLE. */
#pragma once

#include "velm_basetypes.h"

#include "velm_waveformat.h"
static_assert(sizeof(WAVEFORMATEX) == 18, "WAVEFORMATEX has its Windows size");

#define WAVE_FORMAT_PCM 0x0001
#define WAVE_FORMAT_ADPCM 0x0002
#define WAVE_FORMAT_IEEE_FLOAT 0x0003
#define WAVE_FORMAT_ALAW 0x0006
#define WAVE_FORMAT_MULAW 0x0007
#define WAVE_FORMAT_IMA_ADPCM 0x0011
#define WAVE_FORMAT_MPEG 0x0050
#define WAVE_FORMAT_MPEGLAYER3 0x0055
#define WAVE_FORMAT_DOLBY_AC3_SPDIF 0x0092
#define WAVE_FORMAT_EXTENSIBLE 0xFFFE

#pragma pack(push, 1)
/* Packed layout: Samples at offset 18, dwChannelMask at 20 and SubFormat at 24, 40 bytes in all.
   Format.cbSize counts the 22 bytes after Format. */
typedef struct {
    WAVEFORMATEX Format;
    union {
        /* Can be smaller than Format.wBitsPerSample, as with 20 valid bits in a 24-bit container. */
        WORD wValidBitsPerSample;
        WORD wSamplesPerBlock;
        WORD wReserved;
    } Samples;
    /* One bit per speaker; front left and right together give 0x3. */
    DWORD dwChannelMask;
    GUID SubFormat;
} WAVEFORMATEXTENSIBLE, *PWAVEFORMATEXTENSIBLE;
#pragma pack(pop)
static_assert(sizeof(WAVEFORMATEXTENSIBLE) == 40, "WAVEFORMATEXTENSIBLE has its Windows size");

#define SPEAKER_FRONT_LEFT 0x1
#define SPEAKER_FRONT_RIGHT 0x2

#ifdef __cplusplus
/* The first field repeats the format tag WAVE_FORMAT_PCM. */
DEFINE_GUID(KSDATAFORMAT_SUBTYPE_PCM, 0x00000001, 0x0000, 0x0010, 0x80, 0x00, 0x00, 0xAA, 0x00,
            0x38, 0x9B, 0x71);
#endif
