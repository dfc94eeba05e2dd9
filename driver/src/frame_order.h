// Order of the card's 16-bit frame numbers, which wrap.
#pragma once

#include <ntdef.h>

// TRUE when frame `a` came before frame `b`, across the wrap from 0xFFFF to 0.
constexpr bool Velm_FrameBefore(ULONG a, ULONG b) {
    return (SHORT)(USHORT)(a - b) < 0;
}
