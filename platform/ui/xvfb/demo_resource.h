// Ids of the end-to-end program's resources.
#define IDR_MAINFRAME 128
#define IDD_PANEL 129
#define IDC_RED_BOX 1001
#define IDC_BLUE_BOX 1002
#define IDC_NAME 1003
#define IDC_APPLY 1004
#define IDC_ENABLED 1005
#define ID_BARS_REDRAW 32771
