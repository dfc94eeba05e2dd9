// Control messages the wrappers send that the window layer has not declared yet; each steps
// aside once the layer declares the same name.
#pragma once

#include "velm/mfc/base.h"

#ifndef LB_ERR
// Negative so that it cannot be mistaken for an index. CListBox hands it on unchanged, for example
// from GetCurSel when nothing is selected.
#define LB_ERR (-1)
#endif
#ifndef LB_ADDSTRING
#define LB_ADDSTRING 0x0180
#endif
#ifndef LB_INSERTSTRING
#define LB_INSERTSTRING 0x0181
#endif
#ifndef LB_DELETESTRING
#define LB_DELETESTRING 0x0182
#endif
#ifndef LB_RESETCONTENT
#define LB_RESETCONTENT 0x0184
#endif
#ifndef LB_SETCURSEL
#define LB_SETCURSEL 0x0186
#endif
#ifndef LB_GETCURSEL
#define LB_GETCURSEL 0x0188
#endif
#ifndef LB_GETTEXT
#define LB_GETTEXT 0x0189
#endif
#ifndef LB_GETTEXTLEN
#define LB_GETTEXTLEN 0x018A
#endif
#ifndef LB_GETCOUNT
#define LB_GETCOUNT 0x018B
#endif
#ifndef LB_GETITEMDATA
#define LB_GETITEMDATA 0x0199
#endif
#ifndef LB_SETITEMDATA
#define LB_SETITEMDATA 0x019A
#endif
#ifndef STM_SETIMAGE
#define STM_SETIMAGE 0x0172
#endif
#ifndef STM_GETIMAGE
#define STM_GETIMAGE 0x0173
#endif
#ifndef IMAGE_BITMAP
// Sent as wParam with STM_SETIMAGE and STM_GETIMAGE to say which kind of handle is meant.
#define IMAGE_BITMAP 0
#endif
#ifndef IMAGE_ICON
#define IMAGE_ICON 1
#endif
#ifndef EM_REPLACESEL
#define EM_REPLACESEL 0x00C2
#endif
#ifndef EM_SETLIMITTEXT
// An alias, not a number: CEdit's SetLimitText and LimitText therefore send the same message. It
// expands where it is used, so EM_LIMITTEXT must be declared by then.
#define EM_SETLIMITTEXT EM_LIMITTEXT
#endif
#ifndef EM_GETLIMITTEXT
#define EM_GETLIMITTEXT 0x00D5
#endif
#ifndef BM_GETSTATE
#define BM_GETSTATE 0x00F2
#endif
#ifndef BM_SETSTYLE
#define BM_SETSTYLE 0x00F4
#endif
#ifndef CB_SELECTSTRING
// Matches by prefix and selects the item found, whereas CB_FINDSTRINGEXACT compares the whole text
// and leaves the selection alone.
#define CB_SELECTSTRING 0x014D
#endif
#ifndef CB_FINDSTRINGEXACT
#define CB_FINDSTRINGEXACT 0x0158
#endif
#ifndef SBM_SETPOS
#define SBM_SETPOS 0x00E0
#endif
#ifndef SBM_GETPOS
#define SBM_GETPOS 0x00E1
#endif
#ifndef SBM_SETRANGE
#define SBM_SETRANGE 0x00E2
#endif
