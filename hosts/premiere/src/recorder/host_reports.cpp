// What the module tells the host about its pictures and where the host wants them shown.
#include "recorder.h"

#include <algorithm>
#include <cstring>

namespace {

// Gathers the instance's separate preview fields into one value, so that SetPreview can replace
// the state's copy as a whole under its lock.
RecorderPreview PreviewOf(const RecInstance& instance) {
    RecorderPreview preview;
    preview.hWnd = instance.preview_window;
    std::memcpy(preview.rect, instance.preview_rect, sizeof preview.rect);
    preview.flags = instance.preview_flags;
    return preview;
}

} // namespace

// Takes the function and context on their own because recmod_Open reports the size before it
// relies on the instance's copies of them. A null function means no report.
void RecorderSizeReportThrough(RecSizeReportFn report, void* context, const RecorderState& state) {
    if (!report)
        return;
    const ORVSDI_CameraStatus& status = state.m_CameraData.CameraStatus;
    // The middle element carries the frame rate: an interlaced input with a Rate of 60 is reported
    // as {0, 30, 1}.
    const int32_t rate[3] = {0, int32_t(RecorderFps(state.m_CameraData)), 1};
    report(context, 100, 100, status.Width, status.Height, rate, 0);
}

void RecorderSizeReport(const RecInstance* instance) {
    if (RecorderState* state = GetRecorderState(); state && instance)
        RecorderSizeReportThrough(instance->size_report, instance->context, *state);
}

void RecorderCopyPreview(RecorderState& state, const RecInstance& instance) {
    state.SetPreview(PreviewOf(instance));
}

// Only the instance changes here. The video grab draws by the state's copy, so the new window
// takes effect once RecorderCopyPreview runs, as it does in RecorderFrameRate.
int RecorderPreviewWindow(RecInstance* instance, RecPreview* preview) {
    if (!instance || !preview)
        return 1;
    // One copy fills everything that precedes flags in RecPreview, so the instance's fields from
    // preview_window on must keep the same order and layout. The flags are copied by themselves
    // and need not follow at the same offset.
    std::memcpy(reinterpret_cast<BYTE*>(instance) + offsetof(RecInstance, preview_window), preview,
                offsetof(RecPreview, flags));
    instance->preview_flags = preview->flags;
    return 0;
}

int RecorderFrameRate(RecStdParams* pStd, RecInstance* instance, RecRateReport* report) {
    RecorderState* state = GetRecorderState();
    if (!state || !instance || !report)
        return 1;
    RecorderWriteFps(*state);
    RecorderSizeReport(instance);
    report->reserved0 = 0;
    report->fps = int16_t(RecorderFps(state->m_CameraData));
    report->fraction = 0;
    RecorderCopyPreview(*state, *instance);
    // Any link of this chain may be null; the notice is then skipped and the answer is still 0.
    RecHostAccess* host = pStd ? pStd->host : nullptr;
    RecHostNotice* notice = host ? host->notice : nullptr;
    if (notice && notice->notify)
        notice->notify(notice);
    return 0;
}

int recmod_GetSetupInfo(RecSetupInfo* setup) {
    if (!setup)
        return 1;
    static constexpr char kSettings[] = "Settings";
    // The size includes the terminating null, so nine bytes are written into name.
    std::memcpy(setup->name, kSettings, sizeof kSettings);
    setup->has_setup = 1;
    setup->setup_count = 1;
    return 0;
}

int RecorderFormatReport(RecInstance* instance, RecFormatReport* report) {
    RecorderState* state = GetRecorderState();
    if (!state || !instance || !report)
        return 1;
    // The size is the one stored when the instance was opened, while the rate below is worked out
    // from the current camera data.
    report->width = instance->width;
    report->height = instance->height;
    report->pixel_aspect = instance->pixel_aspect;
    report->one48 = 1;
    report->one52 = 1;
    report->sample_rate = 48000;
    report->scale = 100;
    // The rate is expressed over the scale of 100: 30 frames per second become 3000.
    report->fps_x100 = int32_t(RecorderFps(state->m_CameraData)) * 100;
    return 0;
}
