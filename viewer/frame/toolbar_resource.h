// Fills a toolbar from a TOOLBAR resource and the bitmap of the same id.
#pragma once

#include <afxext.h>

BOOL LoadToolBarResource(CToolBar& bar, UINT nIDResource);
