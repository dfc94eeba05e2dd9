/* The Kernel-Mode Driver Framework subset (version 1.7 names) that drivers include. */
#pragma once

#include "wdm.h"
#include "wdftypes.h"
#include "wdfdriver.h"
#include "wdfdevice.h"
#include "wdfio.h"
#include "wdfrequest.h"
#include "wdfinterrupt.h"
#include "wdfdma.h"
#include "wdftimer.h"
#include "wdfworkitem.h"
#include "wdfsync.h"
#include "wdfmemory.h"
