// The floating panels the main window owns, and their notification codes.
#pragma once

#include "camera_params_dlg.h"
#include "capture_settings_dlg.h"
#include "card_tester_dlg.h"
#include "color_space_dlg.h"
#include "floating_dlg.h"
#include "rgb_control_dlg.h"
#include "rgb_lut_dlg.h"
#include "statistics_dlg.h"
