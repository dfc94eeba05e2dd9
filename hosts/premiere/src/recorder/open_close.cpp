// The instance of a capture window: made with the host's memory at the open, freed at the close.
#include "recorder.h"

#include <cstring>

namespace {

// Follows the host's pointers to its memory table and answers null as soon as one is missing,
// which lets the two helpers below test a single pointer.
const RecMemoryTable* HostMemory(const RecStdParams* pStd) {
    const RecMemoryFuncs* memory = pStd ? pStd->memory : nullptr;
    return memory ? memory->table : nullptr;
}

void* HostAlloc(const RecStdParams* pStd, uint32_t size) {
    const RecMemoryTable* table = HostMemory(pStd);
    RecAllocFn alloc = table ? table->alloc : nullptr;
    return alloc ? alloc(size) : nullptr;
}

// Does nothing for a null block or a host without a free function, so callers need no checks of
// their own.
void HostFree(const RecStdParams* pStd, void* block) {
    const RecMemoryTable* table = HostMemory(pStd);
    RecFreeFn free = table ? table->free : nullptr;
    if (free && block)
        free(block);
}

} // namespace

void* RecorderHostAlloc(const RecStdParams* pStd, uint32_t size) {
    return HostAlloc(pStd, size);
}

// Answers 1 for a missing argument or state, 4 when the board gives no status and 6 when the host
// has no memory. The status is read before anything is allocated, so that failure has nothing to
// undo.
int recmod_Open(RecStdParams* pStd, void** ppInstance, RecOpenParams* open) {
    RecorderState* state = GetRecorderState();
    if (!state || !pStd || !ppInstance || !open)
        return 1;
    if (ORVSDI_GetCameraStatus(state->m_hGrabber, 0, &state->m_CameraData.CameraStatus) !=
        ORVSDI_STATUS_OK)
        return 4;

    auto* instance = static_cast<RecInstance*>(HostAlloc(pStd, sizeof(RecInstance)));
    if (!instance)
        return 6;
    // The host's memory is cleared by hand since no constructor runs. The start and status
    // callbacks thus stay null until recmod_PrepRecord8 sets them, and their callers test for
    // that.
    std::memset(instance, 0, sizeof *instance);
    auto* block = static_cast<int32_t*>(HostAlloc(pStd, 2 * sizeof(int32_t)));
    if (!block) {
        // The instance is given back here because the host receives no pointer through which it
        // could close it.
        HostFree(pStd, instance);
        *ppInstance = nullptr;
        return 6;
    }
    *ppInstance = instance;
    instance->interface_version = pStd->interface_version;
    instance->block = block;
    // recmod_Close frees an instance only if it finds this marker.
    instance->marker = REC_INSTANCE_MARKER;
    instance->width = state->m_CameraData.CameraStatus.Width;
    instance->height = state->m_CameraData.CameraStatus.Height;
    instance->pixel_aspect = 100;

    // The settings are optional: without them both numbers of the block are 0.
    const int32_t* settings = open->settings;
    block[0] = settings ? settings[0] : 0;
    block[1] = settings ? settings[1] : 0;
    instance->host_data = open->host_data;
    instance->context = open->context;
    instance->size_report = open->size_report;

    RecorderSizeReportThrough(open->size_report, open->context, *state);
    open->show_dialog = 0;

    // Stays null when the host offers no way to acquire the suite, and error_suite is then null
    // too.
    const void* suite = nullptr;
    RecHostAccess* host = pStd->host;
    if (host && host->acquire)
        host->acquire(REC_ERROR_SUITE_NAME, REC_ERROR_SUITE_VERSION, &suite);
    instance->error_suite = suite;
    RecorderSizeReport(instance);
    return 0;
}

// The grabs' callback reads the state and its own preview copy, not the instance, which is why the
// instance is freed before the streams stop.
int recmod_Close(RecStdParams* pStd, RecInstance* instance) {
    RecHostAccess* host = pStd ? pStd->host : nullptr;
    if (host && host->release)
        host->release(REC_ERROR_SUITE_NAME, REC_ERROR_SUITE_VERSION);
    if (instance && instance->marker == REC_INSTANCE_MARKER) {
        // The block goes first, as its pointer lives in the instance.
        HostFree(pStd, instance->block);
        HostFree(pStd, instance);
    }
    // The grabs are stopped even when the host passes no instance.
    if (RecorderState* state = GetRecorderState())
        RecorderStopStreams(*state);
    return 0;
}
