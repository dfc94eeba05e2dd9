// The module's type library "VelmCapture": the three custom interfaces, the two records and the
// five classes, exported through VelmTypeLib.
#include <VelmCapture.h>
#include <velm/com/typelib.h>

namespace {

// Each row gives a member's name, its type as text and its help string. The first fourteen repeat
// the fields of kCscRecord in the same order, and DefaultCSC refers to that record by its name,
// ColorSpaceConverter. A change to a field's type has to be made in both tables.
const VELM_TYPEMEMBER kCscMembers[] = {
    {u"YOff", u"INT", u"property YOff"},
    {u"CrOff", u"INT", u"property CrOff"},
    {u"CbOff", u"INT", u"property CbOff"},
    {u"Y1", u"float", u"property Y1"},
    {u"R1", u"float", u"property R1"},
    {u"G1", u"float", u"property G1"},
    {u"G2", u"float", u"property G2"},
    {u"B1", u"float", u"property B1"},
    {u"RMin", u"unsigned char", u"property RMin"},
    {u"RMax", u"unsigned char", u"property RMax"},
    {u"GMin", u"unsigned char", u"property GMin"},
    {u"GMax", u"unsigned char", u"property GMax"},
    {u"BMin", u"unsigned char", u"property BMin"},
    {u"BMax", u"unsigned char", u"property BMax"},
    {u"DefaultCSC", u"ColorSpaceConverter*", u"property DefaultColorSpaceConverter"},
    {u"FreezeUpdate", u"long", u"property FreezeUpdate"},
    {u"RGBOut", u"long", u"property RGBOut"},
};

// The first six rows repeat kRgbRecord in the same order, and DefaultRGBGainOffset points to that
// record by name.
const VELM_TYPEMEMBER kRgbMembers[] = {
    {u"RedOffset", u"signed char", u"property RedOffset"},
    {u"GreenOffset", u"signed char", u"property GreenOffset"},
    {u"BlueOffset", u"signed char", u"property BlueOffset"},
    {u"RedGain", u"float", u"property RedGain"},
    {u"GreenGain", u"float", u"property GreenGain"},
    {u"BlueGain", u"float", u"property BlueGain"},
    {u"AutoWB", u"HRESULT", u"property WhiteBalance"},
    {u"DefaultRGBGainOffset", u"RGBGainOffset*", u"property DefaultRGBGainOffset"},
    {u"FreezeUpdate", u"long", u"property FreezeUpdate"},
    {u"RGBOut", u"long", u"property RGBOut"},
};

// The value carried is the format index, 0 or 1, as get_BitDepth returns it, which is why a signed
// char is enough.
const VELM_TYPEMEMBER kAudioMembers[] = {
    {u"BitDepth", u"signed char", u"property BitDepth"},
};

// Order and types describe the layout of the structure that get_DefaultCSC fills: three INTs, five
// floats and six bytes, 12 + 20 + 6 = 38 bytes of fields before any padding. Moving a row would
// describe another layout. Fields carry no help string.
const VELM_TYPEMEMBER kCscRecord[] = {
    {u"YOff", u"INT", nullptr},           {u"CrOff", u"INT", nullptr},
    {u"CbOff", u"INT", nullptr},          {u"Y1", u"float", nullptr},
    {u"R1", u"float", nullptr},           {u"G1", u"float", nullptr},
    {u"G2", u"float", nullptr},           {u"B1", u"float", nullptr},
    {u"RMin", u"unsigned char", nullptr}, {u"RMax", u"unsigned char", nullptr},
    {u"GMin", u"unsigned char", nullptr}, {u"GMax", u"unsigned char", nullptr},
    {u"BMin", u"unsigned char", nullptr}, {u"BMax", u"unsigned char", nullptr},
};

// The three one-byte offsets come before the floats, so with natural alignment one byte of padding
// follows them and RedGain starts at offset 4.
const VELM_TYPEMEMBER kRgbRecord[] = {
    {u"RedOffset", u"signed char", nullptr},  {u"GreenOffset", u"signed char", nullptr},
    {u"BlueOffset", u"signed char", nullptr}, {u"RedGain", u"float", nullptr},
    {u"GreenGain", u"float", nullptr},        {u"BlueGain", u"float", nullptr},
};

// Rows of a class table hold just the name of an interface, with no type or help string. The names
// repeat those in kTypes, so renaming an interface means changing both.
const VELM_TYPEMEMBER kVideoClass[] = {{u"IVelmStreamPropCSC", nullptr, nullptr},
                                       {u"IVelmStreamPropRGBGainOffset", nullptr, nullptr}};
const VELM_TYPEMEMBER kAudioClass[] = {{u"IVelmAudioPropertyPage", nullptr, nullptr}};
// Shared by the three property page classes. IPropertyPage is a standard OLE interface and has no
// row of its own in kTypes.
const VELM_TYPEMEMBER kPageClass[] = {{u"IPropertyPage", nullptr, nullptr}};

// Takes the length from the array's type, so the counts in kTypes follow when a row is added:
// count(kCscMembers) is 17. A plain pointer does not compile here, where a sizeof division would
// give a wrong number.
template <size_t N> constexpr UINT count(const VELM_TYPEMEMBER (&)[N]) {
    return UINT(N);
}

// Interfaces carry their IID and classes their CLSID, while the two records have GUID_NULL and are
// known by name only. Each row points into the tables above and pairs a table with its own count,
// so both arguments must name the same array.
const VELM_TYPEINFO_DESC kTypes[] = {
    {VELM_TKIND_INTERFACE, IID_IVelmStreamPropCSC, u"IVelmStreamPropCSC",
     u"Velmora Color Space Converter interface", kCscMembers, count(kCscMembers)},
    {VELM_TKIND_INTERFACE, IID_IVelmStreamPropRGBGainOffset, u"IVelmStreamPropRGBGainOffset",
     u"Velmora RGB Gain/Offset interface", kRgbMembers, count(kRgbMembers)},
    {VELM_TKIND_INTERFACE, IID_IVelmAudioPropertyPage, u"IVelmAudioPropertyPage",
     u"Velmora Audio format interface", kAudioMembers, count(kAudioMembers)},
    {VELM_TKIND_RECORD, GUID_NULL, u"ColorSpaceConverter", nullptr, kCscRecord, count(kCscRecord)},
    {VELM_TKIND_RECORD, GUID_NULL, u"RGBGainOffset", nullptr, kRgbRecord, count(kRgbRecord)},
    {VELM_TKIND_COCLASS, CLSID_VelmCapture, u"VelmCapture", u"Velmora Capture filter class",
     kVideoClass, count(kVideoClass)},
    {VELM_TKIND_COCLASS, CLSID_VelmAudioCapture, u"VelmAudioCapture",
     u"Velmora Audio Capture filter class", kAudioClass, count(kAudioClass)},
    {VELM_TKIND_COCLASS, CLSID_VelmStreamPropCSC, u"VelmStreamPropCSC",
     u"ColorSpaceConverter property page", kPageClass, count(kPageClass)},
    {VELM_TKIND_COCLASS, CLSID_VelmStreamPropRGB, u"VelmStreamPropRGB",
     u"RGB Gain/Offset property page", kPageClass, count(kPageClass)},
    {VELM_TKIND_COCLASS, CLSID_VelmAudioPropertyPage, u"VelmAudioPropertyPage",
     u"Audio Format property page", kPageClass, count(kPageClass)},
};

// The last value is worked out from kTypes, ten rows now: three interfaces, two records and five
// classes.
const VELM_TYPELIB_DESC kTypeLib = {LIBID_VelmCapture,
                                    1,
                                    0,
                                    0x409,
                                    u"VelmCapture",
                                    u"Velmora DirectShow capture driver library",
                                    kTypes,
                                    UINT(sizeof(kTypes) / sizeof(kTypes[0]))};

} // namespace

// Has to stay in this file, since kTypeLib sits in the unnamed namespace and cannot be named from
// elsewhere. DllRegisterServer and DllUnregisterServer load the library from the module's own
// path.
VELM_TYPELIB(kTypeLib)
