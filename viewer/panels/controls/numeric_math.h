// The arithmetic of the numeric entry: bounds that may run backwards, the linear spin steps and
// the slider's track.
#pragma once

namespace ql {

// The value kept within the bounds; a minimum above the maximum reverses the comparisons.
double ClampValue(double value, double minimum, double maximum);

// The spin position of a value, truncated, and the value of a spin position.
int SpinPosition(double value, double minimum, double maximum, int steps);
double SpinValue(int position, double minimum, double maximum, int steps);

// The slider's track in client pixels: the line from x0 to x1 at height y.
struct SliderTrack {
    int x0 = 0;
    int x1 = 0;
    int y = 0;
    int Length() const { return x1 - x0; }
};

// The track of a slider of the given client size and border width, leaving room for the labels
// of the bounds (widths 0 without labels).
SliderTrack MakeSliderTrack(int width, int height, int border, int minLabelWidth,
                            int maxLabelWidth);

// The thumb's centre for a position between the bounds' positions, and the position of a
// thumb centre.
int ThumbX(const SliderTrack& track, double position, double minPosition, double maxPosition);
double TrackPosition(const SliderTrack& track, int cx, double minPosition, double maxPosition);

} // namespace ql
