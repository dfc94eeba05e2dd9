// The RGB panel's three offsets moving together: the differences taken when they were linked
// stay exact, and nothing is clamped.
#pragma once

enum RgbChannel { RGB_RED = 0, RGB_GREEN = 1, RGB_BLUE = 2 };

struct OffsetLinks {
    int nRedMinusGreen = 0;
    int nRedMinusBlue = 0;
    int nGreenMinusBlue = 0;
};

// The differences of the offsets (red, green, blue) as they are now.
OffsetLinks CaptureOffsetLinks(const int (&offsets)[3]);

// offsets[channel] becomes v; when linked, the other two follow it by the captured differences.
void ChangeOffset(int (&offsets)[3], RgbChannel channel, int v, bool bLinked,
                  const OffsetLinks& links);
