// Order of the card's 16-bit frame numbers and 32-bit time stamps, which wrap.
#pragma once

#include <ntdef.h>

// TRUE when frame `a` came before frame `b`, across the wrap from 0xFFFF to 0.
constexpr bool Velm_FrameBefore(ULONG a, ULONG b) {
    return (SHORT)(USHORT)(a - b) < 0;
}

// TRUE when time stamp `a` came before time stamp `b`, across the wrap.
constexpr bool Velm_TimeBefore(ULONG a, ULONG b) {
    return (LONG)(a - b) < 0;
}
