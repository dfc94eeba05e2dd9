/*
 * Supplies the run-time class data by which IsKindOf tells hints apart.
 */
#include "view/view_hints.h"

IMPLEMENT_DYNAMIC(CUpdateViewHint, CObject)
IMPLEMENT_DYNAMIC(CImageReadyHint, CObject)
