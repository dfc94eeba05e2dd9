// CaptureModeOptions: what one capture mode (single frame, series of frames, AVI clip)
// produces, and the control ids that select the mode, the image format and the rules.
#pragma once

#include <windows.h>

// Capture modes (the capture panel's radios and the options dialogs' templates).
enum : DWORD {
    CAPTURE_SINGLE_FRAME = 1006,
    CAPTURE_SERIES = 1007,
    CAPTURE_AVI = 1008,
};

// Image formats (the capture panel's radios).
enum : DWORD {
    IMAGE_TYPE_BMP = 1000,
    IMAGE_TYPE_JPEG = 1001,
    IMAGE_TYPE_TIFF = 1002,
    IMAGE_TYPE_RAW = 1003,
};

// Event: capture continuously or in capture-every events.
enum : DWORD {
    CAPTURE_EVENT_CONTINUOUS = 1084,
    CAPTURE_EVENT_EVERY = 1097,
};

// AppendFileName of a series: date and time, or a number of 2 to 6 digits.
enum : DWORD {
    APPEND_DATE_TIME = 1053,
    APPEND_2_DIGITS = 1054,
    APPEND_6_DIGITS = 1058,
};

// A duration of the timed-capture rules, 8 bytes as stored.
struct CaptureDuration {
    WORD wHours;
    WORD wMinutes;
    WORD wSeconds;
    WORD wUnused;
};

inline DWORD DurationMs(const CaptureDuration& d) {
    return d.wHours * 3600000u + d.wMinutes * 60000u + d.wSeconds * 1000u;
}

struct CaptureModeOptions {
    WCHAR FileName[MAX_PATH];
    WCHAR Message[MAX_PATH];
    DWORD InsertDate;
    DWORD InsertMessage;
    DWORD InsertTimestamp;
    DWORD Position;
    DWORD FPS;
    DWORD Event;
    CaptureDuration captEvery;
    DWORD LimitDisk; // frames per event, 0 = unlimited
    CaptureDuration LimitTime;
    DWORD TotalLimitDisk; // frames per capture, 0 = unlimited
    CaptureDuration TotalLimitTime;
    DWORD ImageType;
    DWORD CompressorType;
    DWORD CompressorHandler;
    DWORD CompressorKeyFrame;
    DWORD CompressorQuality;
    DWORD CompressorDataRate;
    DWORD AppendFileName;
    DWORD FreezeLive;
    DWORD BufferFrames;
    WCHAR CompressorName[MAX_PATH];
    DWORD SaveAudio;
};
