// A movie writer that only records what it is asked, for the recorder's parts linked into a test.
#pragma once

#include <windows.h>

#include <mutex>
#include <string>
#include <vector>

namespace recorder_test {

struct MovieCall {
    std::string function; // "InitEx", "SetAudioStream", "Start", "Frame", "Audio", "Stop", ...
    UINT id = 0;
    UINT size = 0;       // Frame, Audio; InitEx: the pixel code; SetAudioStream: the bits
    ULONGLONG time = 0;  // Frame, Audio
    ULONGLONG frame = 0; // Frame, Audio
    double fps = 0;      // InitEx
};

struct FakeMovieMaker {
    std::mutex lock;
    std::vector<MovieCall> calls;
    bool refuse_init = false;

    std::vector<MovieCall> taken(const std::string& function);
};

// The one the fake's functions record into; reset by each test.
FakeMovieMaker& fake_movie_maker();

} // namespace recorder_test
