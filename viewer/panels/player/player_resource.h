// Resource ids of the still-image player: its two dialogs, their controls and its messages.
#pragma once

#define IDD_PLAYER 151
#define IDD_PLAYER_CTRL 152

// The picture (player dialog).
#define IDC_PLAYER_VIEW 1046
// Folder, browse button and file list (control dialog).
#define IDC_PLAYER_FOLDER 1048
#define IDC_PLAYER_BROWSE 1049
#define IDC_PLAYER_LIST 1050
// Size choice (control dialog); the ids are the size modes.
#define IDC_PLAYER_FULL 1024
#define IDC_PLAYER_HALF 1025
#define IDC_PLAYER_QUARTER 1026
// The six buttons, the same ids in both dialogs.
#define IDC_PLAYER_REWIND 1039
#define IDC_PLAYER_STEP_BACK 1040
#define IDC_PLAYER_PLAY 1041
#define IDC_PLAYER_STEP_FORWARD 1042
#define IDC_PLAYER_FAST_FORWARD 1043
#define IDC_PLAYER_STOP 1044

// Strings of the loaders (143 lives in panels.rc, 144 and 145 in capture.rc: each script holds
// whole string blocks).
#define IDS_PLAYER_CANT_READ 143
#define IDS_PLAYER_CANT_OPEN 144
#define IDS_PLAYER_INVALID 145
