// Reading the log options at load and again on the reload request.
#pragma once

#include "device_context.h"

// At driver load: reads the Parameters key and starts the log.
void Velm_LoadLogOptionsAtStart(void);
// The reload request's work item, at passive level.
EVT_WDF_WORKITEM Velm_LogOptionsWorkItem;
