// Resource ids of the media layer's own dialogs.
#pragma once

#define IDD_STREAM_CONFIG_PAGE 101
#define IDD_COMPRESSOR_SETTINGS_PAGE 102
#define IDD_QUALITY_CONFIG 103

#define IDC_FORMAT_LIST 1000
#define IDC_KEY_FRAME_RATE 1001
#define IDC_QUALITY 1002
