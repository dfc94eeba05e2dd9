// RecEntry: the module's one export. Each selector goes to its function; the named ones first
// write their name to the debugger.
#include "options/options.h"
#include "recorder/recorder.h"

// The meaning of first and second depends on the selector, so each case casts them to what its
// function takes. The function's result is returned unchanged.
int RecEntry(int selector, void* standard, void* first, void* second) {
    auto* pStd = static_cast<RecStdParams*>(standard);
    // Meaningful only for the selectors that pass an instance. For REC_SEL_OPEN first is a void**
    // and for REC_SEL_STARTUP a RecInfo, so those cases cast first again and instance must not be
    // read there.
    auto* instance = static_cast<RecInstance*>(first);
    switch (selector) {
    case REC_SEL_SHUTDOWN:
        return RecorderShutdown();
    case REC_SEL_OPEN:
        OutputDebugStringW(u"recmod_Open");
        return recmod_Open(pStd, static_cast<void**>(first), static_cast<RecOpenParams*>(second));
    case REC_SEL_CLOSE:
        OutputDebugStringW(u"recmod_Close");
        return recmod_Close(pStd, instance);
    case REC_SEL_START_RECORDING:
        return RecorderStartRecording(instance, static_cast<RecStartInfo*>(second));
    case REC_SEL_CAPTURE_STEP:
        return RecorderCaptureStep(instance);
    case REC_SEL_STOP_RECORDING:
        return RecorderStopRecording(instance);
    case REC_SEL_RELEASE_MOVIE:
        return RecorderReleaseMovie();
    // No instance is passed on: the choices live in the state that GetRecorderState returns, so
    // the dialog does not depend on which instance is open.
    case REC_SEL_SHOW_OPTIONS:
        OutputDebugStringW(u"recmod_ShowOptions");
        return recmod_ShowOptions(pStd, static_cast<RecOptions*>(second));
    case REC_SEL_START_STREAMS:
        return RecorderStartStreams(instance, static_cast<RecPreview*>(second));
    case REC_SEL_FRAME_RATE:
        return RecorderFrameRate(pStd, instance, static_cast<RecRateReport*>(second));
    case REC_SEL_PREVIEW_WINDOW:
        return RecorderPreviewWindow(instance, static_cast<RecPreview*>(second));
    case REC_SEL_SETUP_INFO:
        OutputDebugStringW(u"recmod_GetSetupInfo");
        return recmod_GetSetupInfo(static_cast<RecSetupInfo*>(second));
    case REC_SEL_FORMAT_REPORT:
        return RecorderFormatReport(instance, static_cast<RecFormatReport*>(second));
    case REC_SEL_STARTUP:
        OutputDebugStringW(u"recmod_Startup8");
        return recmod_Startup8(pStd, static_cast<RecInfo*>(first));
    case REC_SEL_PREP_RECORD:
        OutputDebugStringW(u"recmod_PrepRecord8");
        return recmod_PrepRecord8(instance, static_cast<RecPrepParams*>(second));
    }
    // A selector without a case ends here and answers 1. A new selector needs its own case above,
    // with a return, or it would run on into the next one.
    return 1;
}
