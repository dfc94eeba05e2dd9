// What the file writer asks of the output pin that writes into its stream: to finish the file
// (index, trailer) before the writer closes it, since the graph stops the writer first.
#pragma once

#include <unknwn.h>

// {7A1C3E52-9D04-4B7E-8F21-5C6D7E8F9A01}
DEFINE_GUID(IID_IFileWriterFeed, 0x7A1C3E52, 0x9D04, 0x4B7E, 0x8F, 0x21, 0x5C, 0x6D, 0x7E, 0x8F,
            0x9A, 0x01);

struct IFileWriterFeed : public IUnknown {
    STDMETHOD(FinishFile)() PURE;
};
