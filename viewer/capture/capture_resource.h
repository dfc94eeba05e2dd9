// Resource ids of the capture queue: the flushing dialog, the saving progress bar (the same id
// in the capture panel) and the out-of-memory text.
#pragma once

#define IDD_FLUSHING 143
#define IDS_OUT_OF_MEMORY 146
#define IDC_SAVING_PROGRESS 1169
