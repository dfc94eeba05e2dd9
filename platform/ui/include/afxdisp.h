/* The class framework's OLE start-up. */
#pragma once

#include "afxwin.h"

/* Initialises COM for the calling thread as an apartment; FALSE when that fails. */
VELM_API BOOL AFXAPI AfxOleInit();
