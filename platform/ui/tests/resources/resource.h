// Ids of the test resources.
#define IDD_SETTINGS 102
#define IDR_MAIN 100
#define IDB_PIXELS 130
#define IDI_APP 128
#define IDC_LOGGING 1001
#define IDC_OUTPUT 1002
#define IDC_LABEL 1003
#define IDC_SIZE 1017
#define IDC_RADIO_A 1020
#define IDC_RADIO_B 1021
#define IDC_RADIO_C 1022
#define IDC_CUSTOM 1030
#define IDS_TITLE 57344
// String tables are stored in blocks of 16 ids. 57344 is 16 * 3584, so 57346 is entry 2 of the
// block that begins with IDS_TITLE.
#define IDS_EMPTY_NEIGHBOUR 57346
#define ID_ZOOM_IN 32772
#define ID_VIEW_GRID 32790
#define ID_CHAR_A 32791
#define IDC_STATIC_TEXT (IDC_LABEL + 10)
#ifdef APSTUDIO_INVOKED
#error studio only
#endif
