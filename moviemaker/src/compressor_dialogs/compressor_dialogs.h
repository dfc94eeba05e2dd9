// The compressors' dialogs: the video compressor's own property frame or configure dialog, and
// the library's dialog 101, where the user picks the audio compressor's output format (kept in
// g_pAudioCompressFormat for AudioCompressorConfig).
#pragma once

#include "velm/com/ptr.h"

#include "changed_source/changed_source.h"

// Shows the filter's property pages in a frame owned by parent, or else its VfW configure
// dialog; nothing when it offers neither.
void ShowVideoCompressorDialog(IBaseFilter* compressor, HWND parent);

// Runs dialog 101 (from `module`) for the audio compressor, modal over parent.
INT_PTR ShowAudioFormatDialog(HINSTANCE module, HWND parent, IBaseFilter* compressor);

// Dialog 101's procedure; WM_INITDIALOG's lParam is the audio compressor (IBaseFilter*).
INT_PTR CALLBACK AudioFormatDlgProc(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam);
