/* Graph control and graph events. */
#pragma once

#include "strmif.h"

VELM_DSHOW_IID(IMediaControl, 0x56A868B1, 0x0AD4, 0x11CE, 0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7,
               0x70);
VELM_DSHOW_IID(IMediaEvent, 0x56A868B6, 0x0AD4, 0x11CE, 0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7,
               0x70);
VELM_DSHOW_IID(IMediaEventEx, 0x56A868C0, 0x0AD4, 0x11CE, 0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7,
               0x70);

typedef long OAFilterState;
/* Pointer-sized, so that a 64-bit handle survives the cast to an integer and back. */
typedef LONG_PTR OAEVENT;
typedef LONG_PTR OAHWND;

struct IMediaControl : public IUnknown {
    STDMETHOD(Run)() PURE;
    STDMETHOD(Pause)() PURE;
    STDMETHOD(Stop)() PURE;
    /* Run and Pause can return before the filters have changed state. This waits up to msTimeout
       for the change to finish. */
    STDMETHOD(GetState)(LONG msTimeout, OAFilterState* pfs) PURE;
    STDMETHOD(StopWhenReady)() PURE;
};

struct IMediaEvent : public IUnknown {
    /* A manual-reset event, signalled while events are queued. */
    STDMETHOD(GetEventHandle)(OAEVENT* hEvent) PURE;
    /* E_ABORT when none arrives within msTimeout. */
    STDMETHOD(GetEvent)
    (long* lEventCode, LONG_PTR* lParam1, LONG_PTR* lParam2, long msTimeout) PURE;
    STDMETHOD(WaitForCompletion)(long msTimeout, long* pEvCode) PURE;
    STDMETHOD(CancelDefaultHandling)(long lEvCode) PURE;
    STDMETHOD(RestoreDefaultHandling)(long lEvCode) PURE;
    /* Call it with the same three values after a successful GetEvent, because the parameters may
       own strings or references that leak otherwise. */
    STDMETHOD(FreeEventParams)(long lEvCode, LONG_PTR lParam1, LONG_PTR lParam2) PURE;
};

struct IMediaEventEx : public IMediaEvent {
    /* The window message says that events are waiting but does not carry them. Its handler must
       call GetEvent until that fails, since one message can stand for several events. */
    STDMETHOD(SetNotifyWindow)(OAHWND hwnd, long lMsg, LONG_PTR lInstanceData) PURE;
    STDMETHOD(SetNotifyFlags)(long lNoNotifyFlags) PURE;
    STDMETHOD(GetNotifyFlags)(long* lplNoNotifyFlags) PURE;
};
