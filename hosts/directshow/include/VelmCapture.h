/* The capture filters' classes and custom interfaces (VelmCapture.so): the colour-space converter
 * and RGB gain/offset interfaces of the video filter, and the audio pin's bit depth. */
#pragma once

#include <dshow.h>

/* Filters and property pages. */
DEFINE_GUID(CLSID_VelmCapture, 0x53F0624A, 0x8497, 0x4A4C, 0x94, 0x51, 0x01, 0x1C, 0x49, 0xB2, 0x74,
            0xFA);
DEFINE_GUID(CLSID_VelmAudioCapture, 0x47BAFEE0, 0x4F9B, 0x4115, 0xAA, 0x9F, 0x89, 0x64, 0xA2, 0x3B,
            0x53, 0xE9);
DEFINE_GUID(CLSID_VelmAudioPropertyPage, 0x8A2C2A69, 0x416A, 0x4DA2, 0xB9, 0x83, 0xA7, 0xEC, 0x33,
            0x15, 0x15, 0xF4);
DEFINE_GUID(CLSID_VelmStreamPropCSC, 0x775AF2A3, 0x0280, 0x40F2, 0xBA, 0x54, 0x7E, 0xB3, 0xAE, 0xCC,
            0x5B, 0xBD);
DEFINE_GUID(CLSID_VelmStreamPropRGB, 0x09720913, 0x2313, 0x4CB3, 0xA4, 0x88, 0x95, 0x6D, 0x02, 0x60,
            0xC6, 0x06);
/* The type library. */
DEFINE_GUID(LIBID_VelmCapture, 0x655B3AC4, 0x37EB, 0x47E9, 0x96, 0xA8, 0xD3, 0xE3, 0x53, 0xFF, 0x19,
            0xFD);

DEFINE_GUID(IID_IVelmStreamPropCSC, 0x03395971, 0xCEFE, 0x4A3A, 0xBE, 0xC5, 0x1F, 0xEF, 0x55, 0x49,
            0x2E, 0x9B);
DEFINE_GUID(IID_IVelmStreamPropRGBGainOffset, 0x63D2A017, 0x8CAB, 0x4ED4, 0x8E, 0x32, 0x04, 0x7E,
            0x6D, 0x46, 0x64, 0x6C);
DEFINE_GUID(IID_IVelmAudioPropertyPage, 0xFB9A258E, 0x9816, 0x4DA8, 0xAC, 0x3F, 0xCD, 0x80, 0x38,
            0xCC, 0xBA, 0xDF);

/* The converter's parameters (offsets on the 10-bit scale, coefficients, clip limits). */
typedef struct ColorSpaceConverter {
    INT YOff;
    INT CrOff;
    INT CbOff;
    float Y1;
    float R1;
    float G1;
    float G2;
    float B1;
    BYTE RMin;
    BYTE RMax;
    BYTE GMin;
    BYTE GMax;
    BYTE BMin;
    BYTE BMax;
} ColorSpaceConverter;

typedef struct RGBGainOffset {
    signed char RedOffset;
    signed char GreenOffset;
    signed char BlueOffset;
    float RedGain;
    float GreenGain;
    float BlueGain;
} RGBGainOffset;

/* A put loads the whole converter on the card unless FreezeUpdate is set; thawing loads it once.
 * RGBOut is 1 while the video pin's format is RGB. */
struct IVelmStreamPropCSC : public IUnknown {
    STDMETHOD(get_YOff)(INT* pVal) PURE;
    STDMETHOD(put_YOff)(INT newVal) PURE;
    STDMETHOD(get_CrOff)(INT* pVal) PURE;
    STDMETHOD(put_CrOff)(INT newVal) PURE;
    STDMETHOD(get_CbOff)(INT* pVal) PURE;
    STDMETHOD(put_CbOff)(INT newVal) PURE;
    STDMETHOD(get_Y1)(float* pVal) PURE;
    STDMETHOD(put_Y1)(float newVal) PURE;
    STDMETHOD(get_R1)(float* pVal) PURE;
    STDMETHOD(put_R1)(float newVal) PURE;
    STDMETHOD(get_G1)(float* pVal) PURE;
    STDMETHOD(put_G1)(float newVal) PURE;
    STDMETHOD(get_G2)(float* pVal) PURE;
    STDMETHOD(put_G2)(float newVal) PURE;
    STDMETHOD(get_B1)(float* pVal) PURE;
    STDMETHOD(put_B1)(float newVal) PURE;
    STDMETHOD(get_RMin)(unsigned char* pVal) PURE;
    STDMETHOD(put_RMin)(unsigned char newVal) PURE;
    STDMETHOD(get_RMax)(unsigned char* pVal) PURE;
    STDMETHOD(put_RMax)(unsigned char newVal) PURE;
    STDMETHOD(get_GMin)(unsigned char* pVal) PURE;
    STDMETHOD(put_GMin)(unsigned char newVal) PURE;
    STDMETHOD(get_GMax)(unsigned char* pVal) PURE;
    STDMETHOD(put_GMax)(unsigned char newVal) PURE;
    STDMETHOD(get_BMin)(unsigned char* pVal) PURE;
    STDMETHOD(put_BMin)(unsigned char newVal) PURE;
    STDMETHOD(get_BMax)(unsigned char* pVal) PURE;
    STDMETHOD(put_BMax)(unsigned char newVal) PURE;
    STDMETHOD(get_DefaultCSC)(ColorSpaceConverter* pVal) PURE;
    STDMETHOD(get_FreezeUpdate)(LONG* pVal) PURE;
    STDMETHOD(put_FreezeUpdate)(LONG newVal) PURE;
    STDMETHOD(get_RGBOut)(LONG* pVal) PURE;
};

struct IVelmStreamPropRGBGainOffset : public IUnknown {
    STDMETHOD(get_RedOffset)(signed char* pVal) PURE;
    STDMETHOD(put_RedOffset)(signed char newVal) PURE;
    STDMETHOD(get_GreenOffset)(signed char* pVal) PURE;
    STDMETHOD(put_GreenOffset)(signed char newVal) PURE;
    STDMETHOD(get_BlueOffset)(signed char* pVal) PURE;
    STDMETHOD(put_BlueOffset)(signed char newVal) PURE;
    STDMETHOD(get_RedGain)(float* pVal) PURE;
    STDMETHOD(put_RedGain)(float newVal) PURE;
    STDMETHOD(get_GreenGain)(float* pVal) PURE;
    STDMETHOD(put_GreenGain)(float newVal) PURE;
    STDMETHOD(get_BlueGain)(float* pVal) PURE;
    STDMETHOD(put_BlueGain)(float newVal) PURE;
    /* White balance of one snapped frame: the channel means and the gains that equalise them
     * (reported only). */
    STDMETHOD(AutoWB)
    (unsigned char* RedVal, unsigned char* GreenVal, unsigned char* BlueVal, float* RedGain,
     float* GreenGain, float* BlueGain) PURE;
    STDMETHOD(get_DefaultRGBGainOffset)(RGBGainOffset* pVal) PURE;
    STDMETHOD(get_FreezeUpdate)(LONG* pVal) PURE;
    STDMETHOD(put_FreezeUpdate)(LONG newVal) PURE;
    STDMETHOD(get_RGBOut)(LONG* pVal) PURE;
};

/* 0 = 16 bits, 1 = 24 bits per sample. */
struct IVelmAudioPropertyPage : public IUnknown {
    STDMETHOD(get_BitDepth)(signed char* pVal) PURE;
    STDMETHOD(put_BitDepth)(signed char newVal) PURE;
};
