// What the exports share: the recording records, the process-wide writer and the steps every
// export takes before it acts on the writer.
#pragma once

#include "TalMovieMaker.h"
#include "writer/avi_writer.h"

#include <list>
#include <map>
#include <string>

struct AviIdRecord {
    UINT uID = 0;
    ComPtr<IGraphBuilder> pGraph;
    ComPtr<ICaptureGraphBuilder2> pCaptureBuilder;
    WCHAR szFileName[260] = {};
    UINT uWidth = 0;
    UINT uHeight = 0;
    double dFps = 0;
    CompressorList pVideoCompressors;
    CompressorList pAudioCompressors;
};

extern std::unique_ptr<CAviWriter> g_pAviWriter;
extern std::unique_ptr<std::list<AviIdRecord>> g_plistAviID;
extern UINT g_uLastAviID;
extern WCHAR g_szDefaultCompressor[260];

namespace moviemaker {

AviIdRecord* FindRecord(UINT id);
// The library's module: its dialog template is found there.
HINSTANCE ModuleInstance();
// Bound compressors stay for the process by name, so settings made on one instance reach later
// recordings that bind the same name.
ComPtr<IBaseFilter> BindCompressor(const CompressorEntry& entry);
// Size query of either list (video when `video`); stores the list in the writer and the record.
HRESULT EnumerateCompressors(UINT id, bool video, UINT* pCount, UINT* pMaxLen);
// Stops a running graph and removes its filters.
void StopAndEmpty(CAviWriter& writer);

} // namespace moviemaker
