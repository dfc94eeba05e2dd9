// The user pointer of the SDK's grab callback: the main window and the port's kind.
#pragma once

#include <windows.h>

class CMainFrame;

enum : DWORD { GRAB_KIND_VIDEO = 0, GRAB_KIND_AUDIO = 1 };

struct GrabContext {
    CMainFrame* pFrame;
    DWORD nKind;
};
