/*
 * Turns three independent offsets into a linked group by storing their pairwise differences once
 * and rebuilding the other two from whichever one changes.
 */
#include "linked_offsets.h"

OffsetLinks CaptureOffsetLinks(const int (&offsets)[3]) {
    const int red = offsets[RGB_RED], green = offsets[RGB_GREEN], blue = offsets[RGB_BLUE];
    return {red - green, red - blue, green - blue};
}

void ChangeOffset(int (&offsets)[3], RgbChannel channel, int v, bool bLinked,
                  const OffsetLinks& links) {
    offsets[channel] = v;
    if (!bLinked)
        return;
    // Each link is the earlier colour minus the later. Captured from 10, 4, 1 the links are 6, 9,
    // 3; green set to 7 then gives red 13 and blue 4.
    switch (channel) {
    case RGB_RED:
        offsets[RGB_GREEN] = v - links.nRedMinusGreen;
        offsets[RGB_BLUE] = v - links.nRedMinusBlue;
        break;
    case RGB_GREEN:
        offsets[RGB_RED] = v + links.nRedMinusGreen;
        offsets[RGB_BLUE] = v - links.nGreenMinusBlue;
        break;
    case RGB_BLUE:
        offsets[RGB_GREEN] = v + links.nGreenMinusBlue;
        offsets[RGB_RED] = v + links.nRedMinusBlue;
        break;
    }
}
