// The application's own controls: the numeric entry (edit, spin, slider on a scale) and the
// lookup-table curve editor.
#pragma once

#include "lut_control.h"
#include "numeric_control.h"
