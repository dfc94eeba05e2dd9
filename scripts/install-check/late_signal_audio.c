/* A C client of the installed SDK on a board whose input has no signal at first (run it with
 * VELMORA_SIM='board fault=loss@0+G'): audio started without a signal delivers once the signal
 * comes, and video, which has no frame size without a signal, starts once it is there.
 * Exit code 0 when both ports delivered. */
#include <ORVSDI.h>

#include <stdio.h>
#include <string.h>
#include <threads.h>
#include <time.h>

#define BLOCKS_WANTED 5
#define WAIT_SECONDS 15

typedef struct Port {
    mtx_t lock;
    cnd_t changed;
    DWORD valid; /* frames or blocks of status 0 */
    DWORD ended; /* status-32 callbacks: the grab ended */
} Port;

/* Runs on the SDK's grab thread. */
static void on_frame(void* user, const ORVSDI_FrameInfo* info) {
    Port* port = (Port*)user;
    mtx_lock(&port->lock);
    if (info->dwStatus == DMA_STATUS_OK && info->lpRawBuffer)
        port->valid++;
    else if (info->dwStatus == DMA_STATUS_DICONNECTED)
        port->ended++;
    cnd_signal(&port->changed);
    mtx_unlock(&port->lock);
}

/* Whether the port delivered `wanted` good callbacks within WAIT_SECONDS. */
static int delivered(Port* port, DWORD wanted) {
    struct timespec until;
    int complete;
    timespec_get(&until, TIME_UTC);
    until.tv_sec += WAIT_SECONDS;
    mtx_lock(&port->lock);
    while (port->valid < wanted && port->ended == 0)
        if (cnd_timedwait(&port->changed, &port->lock, &until) != thrd_success)
            break;
    complete = port->valid >= wanted;
    mtx_unlock(&port->lock);
    return complete;
}

static int fail(const char* step, int status) {
    fprintf(stderr, "late_signal_audio: %s failed (%d)\n", step, status);
    return 1;
}

static int grab(ORVSDI_HGRABBER grabber, Port* video, Port* audio) {
    ORVSDI_CameraStatus status;
    ORVSDI_CameraData camera[2];
    BYTE result;
    memset(camera, 0, sizeof(camera));
    if (ORVSDI_GetDMAAccess(grabber, 0) != ORVSDI_STATUS_OK ||
        ORVSDI_GetDMAAccess(grabber, 1) != ORVSDI_STATUS_OK)
        return fail("ORVSDI_GetDMAAccess", 0);
    if ((result = ORVSDI_GetCameraStatus(grabber, 0, &status)) != ORVSDI_STATUS_OK)
        return fail("ORVSDI_GetCameraStatus", result);
    if (status.Flags & CAMERA_FLAG_LOCKED)
        return fail("a start without a signal (the signal came before the start)", status.Flags);
    result = ORVSDI_StartGrab(grabber, 0, 0, &camera[0], on_frame, video);
    printf("video start without a signal: %u\n", result);
    if ((result = ORVSDI_StartGrab(grabber, 1, 0, &camera[1], on_frame, audio)) != 0)
        return fail("ORVSDI_StartGrab on port 1", result);
    if (!delivered(audio, BLOCKS_WANTED))
        return fail("waiting for audio blocks after the signal came", (int)audio->valid);
    printf("%lu audio blocks after the signal came\n", (unsigned long)audio->valid);
    ORVSDI_StopGrab(grabber, 0);
    if ((result = ORVSDI_StartGrab(grabber, 0, 0, &camera[0], on_frame, video)) != 0)
        return fail("ORVSDI_StartGrab on port 0 with the signal", result);
    if (!delivered(video, BLOCKS_WANTED))
        return fail("waiting for video frames", (int)video->valid);
    printf("%lu video frames of %ux%u\n", (unsigned long)video->valid, camera[0].CameraStatus.Width,
           camera[0].CameraStatus.Height);
    ORVSDI_StopGrab(grabber, 0);
    ORVSDI_StopGrab(grabber, 1);
    return 0;
}

int main(void) {
    Port ports[2];
    ORVSDI_HGRABBER grabber;
    int result, i;
    memset(ports, 0, sizeof(ports));
    for (i = 0; i < 2; i++) {
        mtx_init(&ports[i].lock, mtx_plain);
        cnd_init(&ports[i].changed);
    }
    grabber = ORVSDI_Init();
    if (!grabber)
        return fail("ORVSDI_Init", 0);
    result = grab(grabber, &ports[0], &ports[1]);
    if (ORVSDI_Done(grabber) != ORVSDI_STATUS_OK)
        result = fail("ORVSDI_Done", 0);
    for (i = 0; i < 2; i++) {
        cnd_destroy(&ports[i].changed);
        mtx_destroy(&ports[i].lock);
    }
    return result;
}
