// The names of the files a capture writes: the mode's name, a series' numbered or dated names,
// the format's extension, and the folders they need.
#pragma once

#include "panels/capture_mode_options.h"

#include <string>

// Counts the date-named files that share one capture time: the first has no suffix, the
// repeats "_1", "_2", ...
class CDateRepeats {
public:
    // The repeat number of a file captured at time (0 for a new time).
    int Next(const SYSTEMTIME& time);

private:
    SYSTEMTIME m_Last{};
    bool m_bAny = false;
    int m_nRepeat = 0;
};

// The file of a video record of mode (CAPTURE_*) and image type with its extension:
// nFilesWritten numbers a series, time dates it.
std::u16string CaptureFileName(const CaptureModeOptions& options, DWORD mode, DWORD imageType,
                               UINT nFilesWritten, const SYSTEMTIME& time, CDateRepeats& repeats);

// Creates the folder of a file and all its missing parents.
void CreateFileFolder(const std::u16string& fileName);
