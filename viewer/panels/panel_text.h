// Numbers in a panel's edits. Each reads 0 and writes nothing when the control does not exist.
#pragma once

#include <afxwin.h>

UINT GetUnsignedText(const CWnd& dialog, int nID);
int GetSignedText(const CWnd& dialog, int nID);
// The leading number of the text, as the C library's string-to-double conversion reads it.
double GetDoubleText(const CWnd& dialog, int nID);

// bRedrawNow: the edit repaints at once, so the number changes even while the program is busy.
void SetUnsignedText(CWnd& dialog, int nID, UINT nValue, BOOL bRedrawNow);
void SetSignedText(CWnd& dialog, int nID, int nValue);
void SetDoubleText(CWnd& dialog, int nID, double dValue);
