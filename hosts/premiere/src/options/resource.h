// Ids of the plug-in's options dialog and its controls.
#pragma once

#define IDD_CAPTURE_SETTINGS 102

#define IDC_OK 1000
#define IDC_CANCEL 1002
#define IDC_AUDIO_FORMAT 1003
#define IDC_OUTPUT_FORMAT 1008
#define IDC_FORMAT 1177
#define IDC_MODE 1178
#define IDC_RATE 1179
#define IDC_PIXELS_PER_LINE 1180
#define IDC_LINES_PER_FRAME 1181
#define IDC_SMPTE 1182
#define IDC_LOCKED 1184
#define IDC_AUDIO_PRESENT 1188
#define IDC_STANDARD_ID 1205
