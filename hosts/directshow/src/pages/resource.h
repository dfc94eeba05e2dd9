// Dialogs, controls and strings of the capture module's property pages.
#pragma once

#define IDD_AUDIO_FORMAT_PAGE 102
#define IDD_RGB_PAGE 118
#define IDD_CSC_PAGE 145

#define IDS_CSC_TITLE 102
#define IDS_RGB_TITLE 103
#define IDS_AUDIO_TITLE 104

#define IDC_NOTICE 1004
#define IDC_AUDIO_BITS 1003
#define IDC_CSC_DEFAULT 1056
#define IDC_RGB_UNITY 1059

// Per channel c (0 red, 1 green, 2 blue): trackbar 1110 + 4c, edit 1111 + 4c, up-down
// 1112 + 4c, zero button 1113 + 4c.
#define IDC_RGB_FIRST 1110
#define IDC_RED_TRACK 1110
#define IDC_RED_OFFSET 1111
#define IDC_RED_SPIN 1112
#define IDC_RED_ZERO 1113
#define IDC_GREEN_TRACK 1114
#define IDC_GREEN_OFFSET 1115
#define IDC_GREEN_SPIN 1116
#define IDC_GREEN_ZERO 1117
#define IDC_BLUE_TRACK 1118
#define IDC_BLUE_OFFSET 1119
#define IDC_BLUE_SPIN 1120
#define IDC_BLUE_ZERO 1121
#define IDC_RGB_LAST 1121
#define IDC_RGB_LINK 1123
#define IDC_RED_GAIN 1124
#define IDC_GREEN_GAIN 1125
#define IDC_BLUE_GAIN 1126
#define IDC_RGB_ANALYZE 1127
#define IDC_RGB_MEAN 1173

// Converter edits, in the order of the converter's fields: YOff 1186 ... BMax 1199.
#define IDC_CSC_FIRST 1186
#define IDC_CSC_YOFF 1186
#define IDC_CSC_CROFF 1187
#define IDC_CSC_CBOFF 1188
#define IDC_CSC_Y1 1189
#define IDC_CSC_R1 1190
#define IDC_CSC_G1 1191
#define IDC_CSC_G2 1192
#define IDC_CSC_B1 1193
#define IDC_CSC_RMIN 1194
#define IDC_CSC_RMAX 1195
#define IDC_CSC_GMIN 1196
#define IDC_CSC_GMAX 1197
#define IDC_CSC_BMIN 1198
#define IDC_CSC_BMAX 1199
#define IDC_CSC_LAST 1199
