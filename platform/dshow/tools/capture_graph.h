// A capture graph over the media layer: capture filters picked by name from the input device
// categories, each through an optional compressor into the AVI Mux and the File Writer, run for
// a number of video frames or a time, with the video filter's delivered and dropped counts.
#pragma once

#include "velm/com/ptr.h"

#include <dshow.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace velm::dshow::capture {

using velm::com::ComPtr;

// Friendly names of a category's entries, in the enumerator's order.
std::vector<std::u16string> ListDevices(REFCLSID category);
// A new filter of the entry named `name`; null (with *phr set) when there is none.
ComPtr<IBaseFilter> BindDevice(REFCLSID category, const std::u16string& name, HRESULT* phr);

struct CaptureOptions {
    std::u16string video;            // video input device; empty: no video
    std::u16string audio;            // audio input device; empty: no audio
    std::u16string video_compressor; // video compressor entry; empty: uncompressed
    std::u16string audio_compressor;
    int video_caps = -1; // IAMStreamConfig capability of the video pin; -1 keeps its format
    int audio_bits = 0;  // 16 or 24; 0 keeps the audio pin's format
    std::filesystem::path output;
};

struct CaptureCounts {
    long delivered = 0; // video samples the capture filter delivered
    long dropped = 0;   // frames the board dropped
};

class CaptureGraph {
public:
    CaptureGraph() = default;
    ~CaptureGraph();
    CaptureGraph(const CaptureGraph&) = delete;
    CaptureGraph& operator=(const CaptureGraph&) = delete;

    // Adds the filters, sets the formats and renders each stream into the file. A failure names
    // its step in `error`.
    HRESULT Build(const CaptureOptions& options, std::string& error);
    HRESULT Run();
    HRESULT Stop();
    // Waits until the video filter delivered `frames` (0: no limit) or `seconds` passed (0: no
    // limit), whichever comes first; false when the graph reported an error or device loss.
    bool Wait(uint64_t frames, double seconds);
    CaptureCounts Counts();

    IGraphBuilder* Graph() const { return graph_.get(); }
    IBaseFilter* VideoFilter() const { return video_.get(); }
    IBaseFilter* AudioFilter() const { return audio_.get(); }

private:
    HRESULT AddSource(REFCLSID category, const std::u16string& name, const char16_t* label,
                      ComPtr<IBaseFilter>& filter, std::string& error);
    HRESULT Render(const GUID& type, IBaseFilter* source, REFCLSID compressor_category,
                   const std::u16string& compressor, std::string& error);

    ComPtr<IGraphBuilder> graph_;
    ComPtr<ICaptureGraphBuilder2> builder_;
    ComPtr<IMediaControl> control_;
    ComPtr<IMediaEventEx> events_;
    ComPtr<IBaseFilter> video_, audio_, mux_;
};

// The stream-configuration interface of the filter's capture pin of `type`.
ComPtr<IAMStreamConfig> StreamConfig(ICaptureGraphBuilder2* builder, IBaseFilter* filter,
                                     const GUID& type);
// Shows the property pages of the filter, or of its capture pin of `type` when pin is true, in
// the modal property frame.
HRESULT ShowPages(IBaseFilter* filter, bool pin, const GUID& type);

} // namespace velm::dshow::capture
