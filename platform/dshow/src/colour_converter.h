// The colour converter the graph puts between two pins that take no common type: any of the
// uncompressed video types in, RGB24, RGB32, YUY2 or UYVY of the same size out.
#pragma once

#include <strmif.h>

namespace velm::dshow {

// {DE7AC402-9621-4F2D-970D-051324C40331}
DEFINE_GUID(CLSID_VelmColourConverter, 0xDE7AC402, 0x9621, 0x4F2D, 0x97, 0x0D, 0x05, 0x13, 0x24,
            0xC4, 0x03, 0x31);

// A new filter with one reference.
IBaseFilter* make_colour_converter();

} // namespace velm::dshow
