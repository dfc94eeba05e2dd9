// The three histograms of a decoded frame, counted with the image primitives: the bins are
// [k, k + 1) up to the second-last level, so the top level (254 or 255, 1023) is not counted.
#include "panels/histogram/histo_graph.h"

#include <ippi.h>

#include <array>

namespace {

struct ChannelCounts {
    std::array<std::vector<Ipp32s>, 4> levels, counts;
};

// Zeroed arrays of nLevels entries for each channel, and the primitive's arguments for them.
template <int Channels, class Sample, class Primitive>
ChannelCounts Count(Primitive primitive, const BYTE* pDecoded, int nStride, IppiSize roi,
                    int nLevels) {
    ChannelCounts result;
    Ipp32s* pHist[Channels];
    Ipp32s* pLevels[Channels];
    int levels[Channels];
    Ipp32s lower[Channels], upper[Channels];
    for (int c = 0; c < Channels; ++c) {
        result.levels[c].assign(size_t(nLevels), 0);
        result.counts[c].assign(size_t(nLevels), 0);
        pHist[c] = result.counts[c].data();
        pLevels[c] = result.levels[c].data();
        levels[c] = nLevels;
        lower[c] = 0;
        upper[c] = nLevels - 1;
    }
    primitive(reinterpret_cast<const Sample*>(pDecoded), nStride, roi, pHist, pLevels, levels,
              lower, upper);
    return result;
}

} // namespace

void CHistoGraph::ComputeHistograms(const BYTE* pDecoded, int nStride,
                                    const ORVSDI_CameraData& camera, CHistoGraph* graphs[3]) {
    if (!pDecoded) {
        for (int i = 0; i < 3; ++i)
            graphs[i]->ClearData();
        return;
    }
    const int width = camera.CameraStatus.Width;
    const int height = camera.CameraStatus.Height;
    if (camera.PixelFormat == PIXEL_FORMAT_RGB_24BIT) {
        ChannelCounts bgr = Count<3, Ipp8u>(ippiHistogramEven_8u_C3R, pDecoded, nStride,
                                            IppiSize{width, height}, 255);
        static const char16_t* const kNames[] = {u"R ", u"G ", u"B "};
        for (int i = 0; i < 3; ++i)
            graphs[i]->SetHistogram(std::move(bgr.levels[2 - i]), std::move(bgr.counts[2 - i]),
                                    kNames[i]);
        return;
    }
    // Pixel pairs Y0, Cb, Y1, Cr.
    const IppiSize pairs{width / 2, height};
    ChannelCounts yc =
        camera.PixelFormat == PIXEL_FORMAT_YCRCB_20BIT
            ? Count<4, Ipp16u>(ippiHistogramEven_16u_C4R, pDecoded, nStride, pairs, 1024)
            : Count<4, Ipp8u>(ippiHistogramEven_8u_C4R, pDecoded, nStride, pairs, 255);
    for (size_t k = 0; k < yc.counts[0].size(); ++k)
        yc.counts[0][k] += yc.counts[2][k];
    graphs[0]->SetHistogram(std::move(yc.levels[0]), std::move(yc.counts[0]), u"Y ");
    graphs[1]->SetHistogram(std::move(yc.levels[1]), std::move(yc.counts[1]), u"Cb");
    graphs[2]->SetHistogram(std::move(yc.levels[3]), std::move(yc.counts[3]), u"Cr");
}
