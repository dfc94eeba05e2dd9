// The card's bring-up: bus test of each window, lookup-table copies, FPGA identity, slot.
#pragma once

#include "device_context.h"

BOOLEAN Card_Init(PVELM_DEVICE_CONTEXT ctx);
