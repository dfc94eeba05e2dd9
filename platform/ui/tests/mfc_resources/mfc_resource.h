// Ids of the class-framework test resources.
#define IDD_FORM 200
#define IDR_FRAME 300
#define IDC_NUMBER 1001
#define IDC_FLAG 1002
#define IDC_PING 1003
#define ID_GRID 32780
#define ID_SNAP 32812
#define ID_HISTO 32823
#define ID_INDICATOR_DMA 49103
#define ID_INDICATOR_RATE 49111
