/* The class framework: windows, message maps, frames, views, controls, the application. */
#pragma once

#include "afx.h"
#include "velm/mfc/app.h"
#include "velm/mfc/controls.h"
#include "velm/mfc/ddx.h"
#include "velm/mfc/dialog.h"
#include "velm/mfc/frame.h"
#include "velm/mfc/menu.h"
