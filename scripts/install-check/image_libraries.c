/* A client that includes windows.h and then the JPEG and TIFF libraries' headers, as clients on
 * Windows do: snaps one frame, saves it as JPEG and TIFF files and reads their sizes back with
 * those libraries. Usage: image_libraries <directory> */
#include <windows.h>

#include <ORVSDI.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <jpeglib.h>
#include <tiffio.h>

static int fail(const char* step, int status) {
    fprintf(stderr, "image_libraries: %s failed (%d)\n", step, status);
    return 1;
}

/* Hands the caller a malloc'ed raw frame in *frame and the matching camera data. The caller frees
   the frame even after a failure, because a failed second snap leaves it allocated. */
static int snap(ORVSDI_HGRABBER grabber, ORVSDI_CameraData* camera, void** frame) {
    DWORD size = 0;
    BYTE status;
    memset(camera, 0, sizeof(*camera));
    if ((status = ORVSDI_GetDMAAccess(grabber, 0)) != ORVSDI_STATUS_OK)
        return fail("ORVSDI_GetDMAAccess", status);
    /* The default half second is short on a loaded machine. */
    if ((status = ORVSDI_SetSnapTimeout(grabber, 0, 5000)) != ORVSDI_STATUS_OK)
        return fail("ORVSDI_SetSnapTimeout", status);
    /* With no buffer the call is a size query: it must answer invalid parameter and put the needed
       byte count in size. */
    status = ORVSDI_SnapFrames(grabber, 0, camera, NULL, 0, &size);
    if (status != ORVSDI_STATUS_INVALID_PARAMETER || size == 0)
        return fail("the frame size query", status);
    *frame = malloc(size);
    if (!*frame)
        return fail("malloc", 0);
    status = ORVSDI_SnapFrames(grabber, 0, camera, *frame, size, &size);
    /* Access is released before the status is looked at, so a failed snap gives it back as well. */
    ORVSDI_ReleaseDMAAccess(grabber, 0);
    return status == ORVSDI_STATUS_OK ? 0 : fail("ORVSDI_SnapFrames", status);
}

/* Reads only the JPEG header, without decompressing pixels, and compares its size with the
   frame's. A file that cannot be opened counts as a mismatch. */
static int jpeg_size_is(const char* path, unsigned width, unsigned height) {
    struct jpeg_decompress_struct reader;
    struct jpeg_error_mgr errors;
    FILE* file = fopen(path, "rb");
    int same;
    if (!file)
        return 0;
    /* The error manager must be in place before jpeg_create_decompress, which already reports
       through it. */
    reader.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&reader);
    jpeg_stdio_src(&reader, file);
    same = jpeg_read_header(&reader, TRUE) == JPEG_HEADER_OK && reader.image_width == width &&
           reader.image_height == height;
    jpeg_destroy_decompress(&reader);
    /* libjpeg does not close a stdio source, so the file is closed here, after the reader is
       destroyed. */
    fclose(file);
    return same;
}

static int tiff_size_is(const char* path, unsigned width, unsigned height) {
    TIFF* tiff = TIFFOpen(path, "r");
    /* TIFFGetField stores through untyped variable arguments, so these must be 32-bit as the two
       tags require. A missing tag leaves 0, which does not match a real frame. */
    uint32_t w = 0, h = 0;
    if (!tiff)
        return 0;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &h);
    TIFFClose(tiff);
    return w == width && h == height;
}

/* Both files are written before either is read back. The expected size comes from the camera data
   that the snap filled in, not from a fixed format. */
static int save_and_read_back(const ORVSDI_CameraData* camera, const void* frame,
                              const char* directory) {
    char jpeg[4096], tiff[4096];
    const unsigned width = camera->CameraStatus.Width, height = camera->CameraStatus.Height;
    BYTE status;
    snprintf(jpeg, sizeof(jpeg), "%s/frame.jpg", directory);
    snprintf(tiff, sizeof(tiff), "%s/frame.tif", directory);
    if ((status = ORVSDI_SaveRawToJPGFileA(camera, frame, jpeg, 90, NULL, NULL)) != 0)
        return fail("ORVSDI_SaveRawToJPGFileA", status);
    if ((status = ORVSDI_SaveRawToTIFFFileA(camera, frame, tiff, 0, NULL, NULL)) != 0)
        return fail("ORVSDI_SaveRawToTIFFFileA", status);
    if (!jpeg_size_is(jpeg, width, height))
        return fail("reading the JPEG file back", 0);
    if (!tiff_size_is(tiff, width, height))
        return fail("reading the TIFF file back", 0);
    printf("%ux%u frame saved as JPEG and TIFF and read back\n", width, height);
    return 0;
}

int main(int argc, char** argv) {
    ORVSDI_HGRABBER grabber;
    ORVSDI_CameraData camera;
    /* NULL here lets the free below run even when snap failed before its malloc. */
    void* frame = NULL;
    int result;
    if (argc != 2) {
        fprintf(stderr, "usage: image_libraries <directory>\n");
        return 2;
    }
    grabber = ORVSDI_Init();
    if (!grabber)
        return fail("ORVSDI_Init", 0);
    result = snap(grabber, &camera, &frame);
    if (result == 0)
        result = save_and_read_back(&camera, frame, argv[1]);
    free(frame);
    ORVSDI_Done(grabber);
    return result;
}
