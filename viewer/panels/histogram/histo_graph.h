// CHistoGraph: one channel's histogram as a bar graph on a logarithmic count axis.
#pragma once

#include "panels/histogram/graph_wnd.h"

#include <ORVSDI.h>
#include <ippdefs.h>

#include <vector>

class CHistoGraph : public CGraphWnd {
    DECLARE_DYNAMIC(CHistoGraph)
public:
    explicit CHistoGraph(int nChannel) : m_nChannel(nChannel) {}

    // A tick of an axis: its pixel position and label.
    struct Tick {
        int nPos;
        CString strLabel;
    };

    // Counts the three channels of a decoded frame (16-bit YCrCb, 8-bit YCrCb or BGR rows, as
    // the camera data's pixel format gives) into graphs 0, 1, 2; without a picture they lose
    // their data.
    static void ComputeHistograms(const BYTE* pDecoded, int nStride,
                                  const ORVSDI_CameraData& camera, CHistoGraph* graphs[3]);
    // Takes the levels and counts of one frame, titled with the channel's name.
    void SetHistogram(std::vector<Ipp32s> levels, std::vector<Ipp32s> counts,
                      const CString& strName);
    // The counts onto the logarithmic axis, and the ranges of both axes.
    void PrepareData();

    void Calibrate(const CRect& rcPlot) override;
    void DrawData(CDC& dc, const CRect& rcPlot) override;
    void DrawAxes(CDC& dc, const CRect& rcPlot) override;
    std::vector<Tick> XTicks(const CRect& rcPlot) const;
    // None while the count axis has no height (ymax <= ymin).
    std::vector<Tick> YTicks(const CRect& rcPlot) const;

    int GetChannel() const { return m_nChannel; }
    const std::vector<Ipp32s>& Counts() const { return m_Counts; }

protected:
    void DrawBars(CDC& dc, const CRect& rcPlot);
    // The frame window's place for the next window.
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    int m_nChannel;
    std::vector<Ipp32s> m_Levels; // the lower level of each bin
    std::vector<Ipp32s> m_Counts;
    int m_nLevels = 0;
    BOOL m_bLogDisplay = TRUE;
};
