// The one user message the player's two dialogs send each other, each only to its partner:
// WM_PLAYER_FILE to the player (lParam: the file's full path), WM_PLAYER_STEP to the control
// dialog (wParam: the direction; the result is 0 at the list's end, else 1).
#pragma once

#include <windows.h>

#define WM_PLAYER_FILE (WM_USER + 2)
#define WM_PLAYER_STEP (WM_USER + 2)

enum : WPARAM { PLAYER_STEP_NEXT = 1, PLAYER_STEP_PREVIOUS = 2 };
