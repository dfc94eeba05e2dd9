// The options: the audio and video choices of the recordings, set in the modal dialog
// "HD-SDI Capture Settings".
#pragma once

#include "velm_recmod.h"

int recmod_ShowOptions(RecStdParams* pStd, RecOptions* options);
