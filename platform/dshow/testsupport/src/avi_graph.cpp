/*
 * Builds a recording graph around AVI Mux and File Writer and compares a recorded file with its
 * source images. The constructor creates the two fixed filters, add_source puts each source
 * upstream of the multiplexer, and connect_writer joins the writer as a separate step. The
 * comparison needs no graph: it hashes the file's decoded frames and the scripted images and
 * matches them by index.
 */
#include "velm/dshow/testing/avi_graph.h"

#include "velm/dshow/test_api.h"
#include "velm/testsupport/avi_judge.h"
#include "velm/win32/paths.h"

#include <gtest/gtest.h>

namespace velm::dshow::testing {

// home is the first member, so it exists before drive_c() is used here and goes after host has
// stopped the graph.
AviGraph::AviGraph() {
    std::filesystem::create_directories(velm::win32::drive_c());
    EXPECT_EQ(CoCreateInstance(CLSID_AviDest, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                               mux.put_void()),
              S_OK);
    EXPECT_EQ(CoCreateInstance(CLSID_FileWriter, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                               writer.put_void()),
              S_OK);
    writer.query(IID_IFileSinkFilter2, &sink);
    EXPECT_EQ(sink->SetFileName(u"c:\\out.avi", nullptr), S_OK);
    EXPECT_EQ(host.add(mux.get(), u"AVI Mux"), S_OK);
    EXPECT_EQ(host.add(writer.get(), u"File Writer"), S_OK);
}

AviGraph::~AviGraph() {
    velm::dshow::test::set_file_writer_limit(0);
}

PushSource* AviGraph::add_source(const CMediaType& mt, long buffer_bytes, IBaseFilter* through) {
    HRESULT hr = S_OK;
    auto* source = new PushSource(mt, &hr, buffer_bytes);
    // filters holds the source as long as the AviGraph lives, so the returned raw pointer must not
    // be used beyond that.
    filters.push_back(ComPtr<IBaseFilter>::share(source));
    EXPECT_EQ(host.add(source, nullptr), S_OK);
    IBaseFilter* last = source;
    if (through) {
        filters.push_back(ComPtr<IBaseFilter>::share(through));
        EXPECT_EQ(host.add(through, nullptr), S_OK);
        EXPECT_EQ(host.connect(source, through), S_OK);
        last = through;
    }
    EXPECT_EQ(host.connect(last, mux.get()), S_OK);
    return source;
}

std::filesystem::path AviGraph::path() const {
    return velm::win32::drive_c() / "out.avi";
}

std::vector<uint8_t> joined(const std::vector<ScriptedSample>& samples) {
    std::vector<uint8_t> all;
    for (const ScriptedSample& s : samples)
        all.insert(all.end(), s.bytes.begin(), s.bytes.end());
    return all;
}

void expect_same_frames(const std::filesystem::path& avi, VideoKind kind, const AM_MEDIA_TYPE& mt,
                        const std::vector<ScriptedSample>& frames) {
    // The raw input has no palette: grey goes in as grey, both sides come out as RGB.
    const bool grey = kind == VideoKind::RGB8;
    const BITMAPINFOHEADER* bih = bitmap_header(mt);
    const auto decoded = velm::testsupport::framemd5(avi, grey ? "rgb24" : "");
    // The row padding is removed first; the sign of biHeight is dropped because bottom_up passes
    // the row direction separately.
    const auto reference = velm::testsupport::framemd5_raw(
        packed_rows(mt, joined(frames)), grey ? "gray" : ffmpeg_pix_fmt(kind), bih->biWidth,
        std::abs(bih->biHeight), bottom_up(kind), grey ? "rgb24" : "");
    // Fatal, since the loop would index past decoded if it held fewer frames.
    ASSERT_EQ(decoded.size(), reference.size());
    for (size_t i = 0; i < reference.size(); ++i)
        EXPECT_EQ(decoded[i].md5, reference[i].md5) << "frame " << i;
}

} // namespace velm::dshow::testing
