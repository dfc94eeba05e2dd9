// ORVSDI_Decode with the channel order of its BGR output chosen: image writers that store red
// first have the decoder write it so, at no cost, instead of swapping the channels afterwards.
#pragma once

#include "ORVSDI.h"

namespace orvsdi {

enum class ChannelOrder { Bgr, Rgb };

// As ORVSDI_Decode; `order` applies to output format 2 only.
BYTE decode_image(const ORVSDI_CameraData* cameraData, const void* pRawPixels, void* pOut,
                  int* pStrideSize, DWORD outFormat, const ORVSDI_CSC* pCSC, const ORVSDI_LUT* pLUT,
                  ChannelOrder order);

} // namespace orvsdi
