// The player's last folder: HKEY_CURRENT_USER\Software\Bramel\ORVSDI, value PlayerFolder.
#pragma once

#include <afxwin.h>

// Up to MAX_PATH characters, stored with or without a terminating zero; empty when missing.
CString ReadPlayerFolder();
// Stores the characters without a terminating zero.
void WritePlayerFolder(const CString& strFolder);
