// What the saving thread keeps between records: the files of the current capture, the repeats
// of date names, its picture buffer and the format of a running recording.
#pragma once

#include "capture/capture_naming.h"
#include "capture/decode_buffer.h"

struct CSaveThreadState {
    UINT nFilesWritten = 0; // files (or movie frames) written in the current capture
    DWORD nUnwritten = 0;   // video records of the current capture skipped or failed
    CDateRepeats dateRepeats;
    CDecodeBuffer buffer;
    ORVSDI_CameraData recording{}; // the first record's camera data of a running recording
};
