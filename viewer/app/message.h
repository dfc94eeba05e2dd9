// The program's message boxes, titled with the application's name and owned by its main
// window.
#pragma once

#include <afxwin.h>

int ViewerMessageBox(LPCTSTR lpszText, UINT nType = MB_OK | MB_ICONEXCLAMATION);
// A string of the resource table.
int ViewerMessageBox(UINT nIDPrompt, UINT nType = MB_OK | MB_ICONEXCLAMATION);
