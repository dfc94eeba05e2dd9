// The property pages: the converter page and the RGB gain/offset page of the video filter, the
// audio format page of the audio pin. Each works through one custom interface of its object.
#pragma once

#include "shared/shared.h"

#include <streams.h>

class CVelmStreamPropCSC : public CBasePropertyPage {
public:
    static CUnknown* WINAPI CreateInstance(LPUNKNOWN pUnk, HRESULT* phr);
    ~CVelmStreamPropCSC() override { OnDisconnect(); }

    HRESULT OnConnect(IUnknown* pUnknown) override;
    HRESULT OnDisconnect() override;
    HRESULT OnActivate() override;
    HRESULT OnDeactivate() override { return S_OK; }
    HRESULT OnApplyChanges() override;
    INT_PTR OnReceiveMessage(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam) override;

private:
    explicit CVelmStreamPropCSC(LPUNKNOWN pUnk);
    void FillEdits(const ColorSpaceConverter& csc);

    IVelmStreamPropCSC* m_pCSC = nullptr;
};

class CVelmStreamPropRGB : public CBasePropertyPage {
public:
    static CUnknown* WINAPI CreateInstance(LPUNKNOWN pUnk, HRESULT* phr);
    ~CVelmStreamPropRGB() override { OnDisconnect(); }

    HRESULT OnConnect(IUnknown* pUnknown) override;
    HRESULT OnDisconnect() override;
    HRESULT OnActivate() override;
    HRESULT OnDeactivate() override { return S_OK; }
    HRESULT OnApplyChanges() override;
    INT_PTR OnReceiveMessage(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam) override;

private:
    explicit CVelmStreamPropRGB(LPUNKNOWN pUnk);
    // Moves channel c's trackbar and up-down to v (every channel by the same step while Link is
    // checked); `store` makes the positions the remembered offsets.
    void SetChannel(int c, int v, bool store);
    void MoveControls(int c, int v);
    void FillGains(float red, float green, float blue);
    INT_PTR OnScroll(WPARAM wParam, LPARAM lParam);
    void OnZero(int c);
    void OnAnalyze();

    IVelmStreamPropRGBGainOffset* m_pRGB = nullptr;
    int m_offsets[3] = {0, 0, 0};
};

class CVelmAudioPropertyPage : public CBasePropertyPage {
public:
    static CUnknown* WINAPI CreateInstance(LPUNKNOWN pUnk, HRESULT* phr);
    ~CVelmAudioPropertyPage() override { OnDisconnect(); }

    HRESULT OnConnect(IUnknown* pUnknown) override;
    HRESULT OnDisconnect() override;
    HRESULT OnActivate() override;
    HRESULT OnDeactivate() override { return S_OK; }
    HRESULT OnApplyChanges() override;
    INT_PTR OnReceiveMessage(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam) override;

private:
    explicit CVelmAudioPropertyPage(LPUNKNOWN pUnk);

    IVelmAudioPropertyPage* m_pAudio = nullptr;
    signed char m_bitDepth = -1; // the selection last applied or read
};
