/*
 * Converts linearly between a value and a spin position, and between a scale position and a thumb
 * pixel. The bounds may run backwards but must differ, since SpinPosition and ThumbX divide by
 * their difference. The integer side is truncated, so a round trip can come back slightly off.
 */
#include "numeric_math.h"

namespace ql {

double ClampValue(double value, double minimum, double maximum) {
    if (minimum < maximum) {
        if (value < minimum)
            return minimum;
        if (value > maximum)
            return maximum;
    } else {
        // Bounds 10 and 0 turn 12 into 10 and -1 into 0; equal bounds also come here and give that
        // bound.
        if (value > minimum)
            return minimum;
        if (value < maximum)
            return maximum;
    }
    return value;
}

int SpinPosition(double value, double minimum, double maximum, int steps) {
    // For bounds 10 to 0 and 20 steps, 7.5 gives -2.5 * 20 / -10 = 5; the two signs cancel.
    return int((value - minimum) * steps / (maximum - minimum));
}

double SpinValue(int position, double minimum, double maximum, int steps) {
    return minimum + (maximum - minimum) * position / steps;
}

SliderTrack MakeSliderTrack(int width, int height, int border, int minLabelWidth,
                            int maxLabelWidth) {
    SliderTrack track;
    track.y = height / 2 - 1;
    // A client 100 wide with border 1 and no labels gives a track from 6 to 93. Wide labels in a
    // narrow client can put x1 left of x0.
    track.x0 = border + 4 + 1 + minLabelWidth;
    track.x1 = (width - 2 * border) - 4 - maxLabelWidth - 1;
    return track;
}

int ThumbX(const SliderTrack& track, double position, double minPosition, double maxPosition) {
    return track.x0 + int((position - minPosition) / (maxPosition - minPosition) * track.Length());
}

double TrackPosition(const SliderTrack& track, int cx, double minPosition, double maxPosition) {
    if (track.Length() == 0)
        return minPosition;
    return minPosition + (maxPosition - minPosition) * (cx - track.x0) / track.Length();
}

} // namespace ql
