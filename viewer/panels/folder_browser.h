// The folder browser of the panels: file-system folders only, titled "Browse for folder".
#pragma once

#include <afxwin.h>

// TRUE with the chosen folder's path. FALSE when cancelled, or when the choice has no
// file-system path, which the box "Unacceptable folder selected." says.
BOOL BrowseForFolder(HWND hOwner, CString& strFolder);
