// Resource ids of the register tester: its page templates and the controls the pages create.
#pragma once

// Page templates (child dialogs on the tester's tab control).
#define IDD_REG_TEST 1105
#define IDD_REG_FG 1106
#define IDD_REG_I2C 1107
#define IDD_REG_PTRQ 1108
#define IDD_REG_STAT 1109
#define IDD_REG_INTERRUPTS 1110
#define IDD_REG_CSC 1111
#define IDD_REG_FLASH 1112
#define IDD_REG_UART 1113

// The tester window (1101).
#define IDC_TESTER_POLL 1003
#define IDC_TESTER_TAB 1015

// Every page: "Read all registers" (the tester's "READ ALL REGISTERS" has the same id).
#define IDC_REG_READ_ALL 2500

// A row's controls: value edit, read and write buttons, each the first id plus the row.
#define IDC_REG_VALUE 2020
#define IDC_REG_READ 2120
#define IDC_REG_WRITE 2220
#define IDC_REG_ROWS_LAST 9

// Field edits, and the bases of the bit boxes (base plus the bit).
#define IDC_REG_FIELD_FIRST 3020
#define IDC_REG_FIELD_LAST 3041
#define IDC_REG_BITS_A 4000
#define IDC_REG_BITS_B 4100
#define IDC_REG_BITS_C 4200
#define IDC_REG_BITS_D 4400
#define IDC_REG_BITS_SPAN 64

// The I2C operations box of the SDI Chip page.
#define IDC_I2C_ADDRESS 1008
#define IDC_I2C_VALUE 1009
#define IDC_I2C_READ 1010
#define IDC_I2C_WRITE 1011
