// Resource ids of the hex-dump panel.
#pragma once

#define IDD_HEX_DUMP 115
#define IDC_HEX_GRID 1103
