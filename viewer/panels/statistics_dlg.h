// CStatisticsDlg: the "Statistics" panel. Shows the grab counters the main window writes into it;
// it has no input and sends nothing.
#pragma once

#include "floating_dlg.h"

// Has no data members of its own: the controls hold the values, so the window must exist before a
// figure can be stored.
class CStatisticsDlg : public CFloatingDlg {
    DECLARE_DYNAMIC(CStatisticsDlg)
public:
    CStatisticsDlg();

    UINT GetID() const override { return IDD; }

    // This pair and those below are defined by VELMORA_STATISTIC in the source file; a new figure
    // needs a declared pair here and a line there.
    virtual UINT GetVideoCameraRate() const;
    virtual void SetVideoCameraRate(UINT nValue);
    virtual UINT GetVideoGrabbingRate() const;
    virtual void SetVideoGrabbingRate(UINT nValue);
    virtual UINT GetVideoGrabbingCount() const;
    virtual void SetVideoGrabbingCount(UINT nValue);
    virtual UINT GetVideoDropCount() const;
    virtual void SetVideoDropCount(UINT nValue);
    virtual UINT GetVideoOverrunCount() const;
    virtual void SetVideoOverrunCount(UINT nValue);
    // Video alone has a timestamp; the other figures come in both video and audio form.
    virtual UINT GetVideoTimestamp() const;
    virtual void SetVideoTimestamp(UINT nValue);
    virtual UINT GetAudioCameraRate() const;
    virtual void SetAudioCameraRate(UINT nValue);
    virtual UINT GetAudioGrabbingRate() const;
    virtual void SetAudioGrabbingRate(UINT nValue);
    virtual UINT GetAudioGrabbingCount() const;
    virtual void SetAudioGrabbingCount(UINT nValue);
    virtual UINT GetAudioDropCount() const;
    virtual void SetAudioDropCount(UINT nValue);
    virtual UINT GetAudioOverrunCount() const;
    virtual void SetAudioOverrunCount(UINT nValue);

    // Used by the constructor and by GetID, so both name the same dialog template.
    enum { IDD = IDD_STATISTICS };

private:
    // The getters and setters above all end in these two, which take the control id that tells one
    // figure from another.
    UINT GetCounter(int nID) const;
    void SetCounter(int nID, UINT nValue);
};
