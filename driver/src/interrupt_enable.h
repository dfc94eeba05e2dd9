// Interrupt enables of the card.
#pragma once

#include "device_context.h"

EVT_WDF_INTERRUPT_ENABLE VelmEvtInterruptEnable;
EVT_WDF_INTERRUPT_DISABLE VelmEvtInterruptDisable;
// Writes the channel's interrupt mask: its enables, or 0.
BOOLEAN Card_EnableInterrupts(PVELM_DEVICE_CONTEXT ctx, unsigned channel, BOOLEAN enable);
