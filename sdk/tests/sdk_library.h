// libORVSDI.so as a client binds it: loaded by name after the test's VELMORA_HOME is set (its
// log options are read at load), each function found by its exported name.
#pragma once

#include <windows.h>

#include "ORVSDI.h"

// The list is expanded with a macro as X: in SdkLibrary to declare one pointer per name, and in
// load() to look each name up. A name added here gets both. It must be declared in ORVSDI.h, since
// the pointer's type is taken from there, and exported under exactly this spelling, or the
// expectation in load() fails. X supplies its own semicolons, so entries stand side by side
// without separators.
#define SDK_PART1_FUNCTIONS(X)                                                                     \
    X(ORVSDI_EnumInit)                                                                             \
    X(ORVSDI_EnumNext)                                                                             \
    X(ORVSDI_EnumClose)                                                                            \
    X(ORVSDI_InitByHandle)                                                                         \
    X(ORVSDI_Init)                                                                                 \
    X(ORVSDI_Done)                                                                                 \
    X(ORVSDI_GetVersions)                                                                          \
    X(ORVSDI_GetDevCaps)                                                                           \
    X(noexp_ORVSDI_GetTesterAccess)                                                                \
    X(noexp_ORVSDI_ReleaseTesterAccess)                                                            \
    X(noexp_ORVSDI_WriteConf)                                                                      \
    X(noexp_ORVSDI_ReadConf)                                                                       \
    X(noexp_ORVSDI_WriteI2C)                                                                       \
    X(noexp_ORVSDI_ReadI2C)                                                                        \
    X(noexp_ORVSDI_LoadLogOptions)                                                                 \
    X(noexp_ORVSDI_FlushLog)

// A second list of the same form; the struct and load() must each expand both. Leaving one out of
// load() would keep its pointers null with no failed expectation to show it. A name belongs in one
// list only, because a repeat would declare the same member twice.
#define SDK_PART2_FUNCTIONS(X)                                                                     \
    X(ORVSDI_GetDMAAccess)                                                                         \
    X(ORVSDI_ReleaseDMAAccess)                                                                     \
    X(ORVSDI_SetBufferCount)                                                                       \
    X(ORVSDI_GetCameraStatus)                                                                      \
    X(ORVSDI_IsCameraConnected)                                                                    \
    X(ORVSDI_GetDefaultColorSpaceConverterParams)                                                  \
    X(ORVSDI_GetColorSpaceConverterParams)                                                         \
    X(ORVSDI_SetColorSpaceConverterParams)                                                         \
    X(ORVSDI_GetLUT)                                                                               \
    X(ORVSDI_SetLUT)                                                                               \
    X(ORVSDI_ClearLUT)                                                                             \
    X(ORVSDI_EnableLUT)                                                                            \
    X(ORVSDI_IsLUTEnable)                                                                          \
    X(ORVSDI_StartGrab)                                                                            \
    X(ORVSDI_StopGrab)                                                                             \
    X(ORVSDI_GetGrabStat)                                                                          \
    X(ORVSDI_SnapFrames)                                                                           \
    X(ORVSDI_SetSnapTimeout)                                                                       \
    X(ORVSDI_GetSnapTimeout)                                                                       \
    X(ORVSDI_ResetDMA)

// All pointers start null and stay so when the library cannot be loaded, because load() then
// returns before binding. Callers therefore check module first, as SdkTest::SetUp() does, before
// calling through a member. The struct has no destructor that frees module, so destroying a copy
// does not unload the library.
struct SdkLibrary {
// The member has the same name as the global function, so the leading :: is needed to reach the
// function's declaration. decltype does not evaluate its operand, so this line alone needs no link
// to the function. ORVSDI_Done, for example, becomes a member ORVSDI_Done of type pointer to
// ::ORVSDI_Done.
#define SDK_MEMBER(name) decltype(&::name) name = nullptr;
    SDK_PART1_FUNCTIONS(SDK_MEMBER)
    SDK_PART2_FUNCTIONS(SDK_MEMBER)
#undef SDK_MEMBER
    HMODULE module = nullptr;
};

// Loads the library once per process; a function it lacks fails the calling test.
const SdkLibrary& sdk();
