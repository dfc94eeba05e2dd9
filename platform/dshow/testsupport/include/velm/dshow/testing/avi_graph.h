// A recording graph for tests: scripted sources (each optionally through a filter such as a
// compressor) → AVI Mux → File Writer, writing c:\out.avi below a fresh VELMORA_HOME; and the
// check that a file's decoded frames are the images that went in.
#pragma once

#include "velm/dshow/testing/graph_host.h"
#include "velm/dshow/testing/media_types.h"
#include "velm/dshow/testing/push_source.h"
#include "velm/testsupport/testsupport.h"

#include <filesystem>
#include <vector>

namespace velm::dshow::testing {

class AviGraph {
public:
    AviGraph(); // failures are reported to the running test
    ~AviGraph();

    // A source of the type connected to the multiplexer's free input, through `through` when
    // given (added to the graph as well).
    PushSource* add_source(const CMediaType& mt, long buffer_bytes = 0,
                           IBaseFilter* through = nullptr);
    HRESULT connect_writer() { return host.connect(mux.get(), writer.get()); }
    std::filesystem::path path() const;

    velm::testsupport::TempHome home{"media"};
    GraphHost host;
    ComPtr<IBaseFilter> mux, writer;
    ComPtr<IFileSinkFilter2> sink;
    std::vector<ComPtr<IBaseFilter>> filters;
};

// The bytes of the samples, one after another.
std::vector<uint8_t> joined(const std::vector<ScriptedSample>& samples);

// The first video stream of the file decodes to the frames' images (of the raw type `mt`, of
// that kind), compared through ffmpeg's rawvideo input; 8-bit grey is compared as 24-bit RGB.
void expect_same_frames(const std::filesystem::path& avi, VideoKind kind, const AM_MEDIA_TYPE& mt,
                        const std::vector<ScriptedSample>& frames);

} // namespace velm::dshow::testing
