/* A C client of the installed SDK: lists the boards, grabs a few frames from the first one,
 * decodes the last to BGR and saves it as a BMP file. Usage: grab_to_bmp <file.bmp>
 * Exit code 0 when every step worked and the file has the size of the frame. */
#include <ORVSDI.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <threads.h>
#include <time.h>

#define FRAMES_WANTED 5
#define WAIT_SECONDS 20

/* Shared by the SDK's grab thread, which fills it in on_frame, and the main thread, which waits in
   wait_for_frames. The lock guards frames and raw while the grab runs; main frees raw at the end. */
typedef struct Grab {
    mtx_t lock;
    cnd_t done; /* signalled when FRAMES_WANTED good frames arrived */
    DWORD frames;
    void* raw; /* a copy of the last good frame */
} Grab;

/* Runs on the SDK's grab thread. */
static void on_frame(void* user, const ORVSDI_FrameInfo* info) {
    Grab* grab = (Grab*)user;
    /* A callback without a usable picture is ignored before the lock is taken, so it neither
       counts nor wakes the waiter. */
    if (info->dwStatus != DMA_STATUS_OK || !info->lpRawBuffer)
        return;
    mtx_lock(&grab->lock);
    /* The first test stops the count at FRAMES_WANTED, so the step from 4 to 5 happens once and
       raw is allocated once. A sixth frame changes nothing. */
    if (grab->frames < FRAMES_WANTED && ++grab->frames == FRAMES_WANTED) {
        grab->raw = malloc(info->dwRawSize);
        if (grab->raw)
            memcpy(grab->raw, info->lpRawBuffer, info->dwRawSize);
        /* The signal is sent even when malloc failed, so the waiter does not sit out its timeout;
           grab_frames tests raw afterwards. */
        cnd_signal(&grab->done);
    }
    mtx_unlock(&grab->lock);
}

/* Returns 1 once FRAMES_WANTED frames are in, 0 on a timeout. The deadline is an absolute time, so
   a spurious wake-up repeats the wait without extending the 20 seconds. */
static int wait_for_frames(Grab* grab) {
    struct timespec until;
    int complete;
    timespec_get(&until, TIME_UTC);
    until.tv_sec += WAIT_SECONDS;
    mtx_lock(&grab->lock);
    while (grab->frames < FRAMES_WANTED)
        if (cnd_timedwait(&grab->done, &grab->lock, &until) != thrd_success)
            break;
    /* The count decides, not the result of the wait, so a last frame that arrives right at the
       deadline still counts. */
    complete = grab->frames == FRAMES_WANTED;
    mtx_unlock(&grab->lock);
    return complete;
}

static int fail(const char* step, int status) {
    fprintf(stderr, "grab_to_bmp: %s failed (%d)\n", step, status);
    return 1;
}

/* Returns the number of boards, or -1 when no enumerator was given, which is also the answer when
   its status is not OK. main accepts exactly 1. */
static int count_boards(void) {
    ORVSDI_HDEVENUM list = ORVSDI_EnumInit();
    ORVSDI_EnumData board;
    int count = 0;
    if (!list)
        return -1;
    memset(&board, 0, sizeof(board));
    board.cbSize = sizeof(board);
    while (ORVSDI_EnumNext(list, &board) == ORVSDI_STATUS_OK) {
        printf("board in slot %lu\n", (unsigned long)board.dwSlotNumber);
        count++;
    }
    ORVSDI_EnumClose(list);
    return count;
}

static long file_size(const char* path) {
    FILE* file = fopen(path, "rb");
    long size;
    if (!file)
        return -1;
    fseek(file, 0, SEEK_END);
    size = ftell(file);
    fclose(file);
    return size;
}

static int grab_frames(ORVSDI_HGRABBER grabber, ORVSDI_CameraData* camera, Grab* grab) {
    BYTE status;
    int complete;
    memset(camera, 0, sizeof(*camera));
    camera->PixelFormat = PIXEL_FORMAT_YCRCB_20BIT;
    if ((status = ORVSDI_GetDMAAccess(grabber, 0)) != ORVSDI_STATUS_OK)
        return fail("ORVSDI_GetDMAAccess", status);
    if ((status = ORVSDI_StartGrab(grabber, 0, 0, camera, on_frame, grab)) != ORVSDI_STATUS_OK)
        return fail("ORVSDI_StartGrab", status);
    complete = wait_for_frames(grab);
    /* Stopping and releasing come before the result is judged, so a timeout gives the port back
       too. */
    ORVSDI_StopGrab(grabber, 0);
    ORVSDI_ReleaseDMAAccess(grabber, 0);
    if (!complete || !grab->raw)
        return fail("waiting for frames", (int)grab->frames);
    printf("%lu frames of %ux%u grabbed\n", (unsigned long)grab->frames, camera->CameraStatus.Width,
           camera->CameraStatus.Height);
    return 0;
}

static int decode_and_save(const ORVSDI_CameraData* camera, const Grab* grab, const char* path) {
    int stride = 0;
    long want, got;
    void* bgr;
    BYTE status;
    /* A NULL output buffer makes this a query: the expected answer is status 1, invalid parameter,
       with the stride filled in. */
    if (ORVSDI_Decode(camera, grab->raw, NULL, &stride, PIXEL_FORMAT_RGB_24BIT, NULL, NULL) != 1 ||
        stride <= 0)
        return fail("the stride query", stride);
    bgr = malloc((size_t)stride * camera->CameraStatus.Height);
    if (!bgr)
        return fail("malloc", 0);
    status = ORVSDI_Decode(camera, grab->raw, bgr, &stride, PIXEL_FORMAT_RGB_24BIT, NULL, NULL);
    /* The decoded pixels are only a trial of ORVSDI_Decode; the BMP file is written from the raw
       frame. */
    free(bgr);
    if (status != ORVSDI_STATUS_OK)
        return fail("ORVSDI_Decode", status);
    if ((status = ORVSDI_SaveRawToBMPFileA(camera, grab->raw, path, NULL, NULL)) != 0)
        return fail("ORVSDI_SaveRawToBMPFileA", status);
    /* A BMP file has 54 bytes of headers (14 + 40) before its rows. With a stride of 5760 and 1080
       rows that is 54 + 6220800 = 6220854 bytes. */
    want = 54 + (long)stride * camera->CameraStatus.Height;
    got = file_size(path);
    if (got != want) {
        fprintf(stderr, "grab_to_bmp: %s holds %ld bytes, not %ld\n", path, got, want);
        return 1;
    }
    printf("saved %s (%ld bytes)\n", path, got);
    return 0;
}

int main(int argc, char** argv) {
    ORVSDI_HGRABBER grabber;
    ORVSDI_CameraData camera;
    Grab grab;
    int boards, result;
    if (argc != 2) {
        fprintf(stderr, "usage: grab_to_bmp <file.bmp>\n");
        return 2;
    }
    boards = count_boards();
    if (boards != 1)
        return fail("listing one board", boards);
    grabber = ORVSDI_Init();
    if (!grabber)
        return fail("ORVSDI_Init", 0);
    /* Zeroing makes raw NULL, so the free below is valid when no frame was copied. */
    memset(&grab, 0, sizeof(grab));
    mtx_init(&grab.lock, mtx_plain);
    cnd_init(&grab.done);
    result = grab_frames(grabber, &camera, &grab);
    if (result == 0)
        result = decode_and_save(&camera, &grab, argv[1]);
    free(grab.raw);
    cnd_destroy(&grab.done);
    mtx_destroy(&grab.lock);
    if (ORVSDI_Done(grabber) != ORVSDI_STATUS_OK)
        return fail("ORVSDI_Done", 0);
    return result;
}
