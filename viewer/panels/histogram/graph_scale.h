// The arithmetic of the graphs' axes: the logarithmic count scale, the rounded top of the count
// axis and the tick steps.
#pragma once

// A count on the logarithmic axis: 100 per decade, 10^e .. 10^(e+1) mapped linearly onto
// 100e + 10 .. 100e + 100; 0 stays 0. The decade is found in integers.
int LogCount(int nCount);

// 10^e in integers, saturated at the largest int.
int PowerOfTen(int e);

// The axis top above nMax: the next multiple of 20, 100, 500 or 10000 (by the span above nMin)
// above it, even when it already is one; 0 below 1.
int RoundUpAxisTop(int nMax, int nMin);

// The step between ticks for dScale values per pixel: the first of 0.001, 0.002, 0.005, 0.01 ...
// that leaves more than dFirst pixels (1 x 10^k) or dFurther pixels (2 or 5 x 10^k) between ticks,
// and dLimit at the most.
double TickStep(double dScale, double dFirst, double dFurther, double dLimit);

// a / b, or 0 when that is not a finite number.
double FiniteRatio(double a, double b);
