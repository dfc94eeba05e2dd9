// Resource ids of the register tester's password dialog.
#pragma once

#define IDD_PASSWORD 45112
#define IDC_PASSWORD 1012
