// The source texts of the host calls, as each build spells them.
#include "host_calls.h"

namespace hvelmora {

// Const objects are local to their file by default; the extern declarations in host_calls.h are
// what lets the callbacks link to these. The lines are fixed numbers that go into traces and
// reports, and do not follow the position of the calls in the callbacks.
const HostCall kGetDefaults{"HFgGetDefaults(proc_id,fgClass,values,numValues)", 291};
const HostCall kFirstImage{"HNewImage(proc_id,&image[0],HACQ_BYTE_IMAGE,width,height)", 540};
const HostCall kNextImage{"HNewImage(proc_id,&image[i],HACQ_BYTE_IMAGE,width,height)", 547};

#if HACQ_INTERFACE_VERSION == 4

// Only the text differs between the builds; parameter_list makes the same call in both. The 304
// inside the text and the line after it have to agree.
const HostCall kAllocParams{
    "(HTraceMemory ? HXAllocMemCheck(proc_id,(size_t)(FG_PARAM_NUM*sizeof(Hcpar)),"
    "\"..\\\\HVelmora\",304,-112,(void**)&val) : "
    "HXAlloc(proc_id,(size_t)(FG_PARAM_NUM*sizeof(Hcpar)),(void**)&val))",
    304};
const HostCall kReadGlobal{"HAccessGlVar(proc_id,64,1,&save,(double)0,(char *)0,(Hkey)0,0)", 531};
const HostCall kClearGlobal{"HAccessGlVar(proc_id,64,0,0,(double)0,(char *)0,(Hkey)0,0)", 532};
#define RESTORE_TEXT "HAccessGlVar(proc_id,64,0,0,(double)save,(char *)0,(Hkey)0,0)"

#else

const HostCall kAllocParams{"HAlloc (proc_id,(size_t)(FG_PARAM_NUM*sizeof(Hcpar)),&val)", 304};
const HostCall kReadGlobal{
    "HAccessGlVar(proc_id,64,GV_READ_INFO,&save,(double)0,(char *)NULL,(Hkey)NULL,0)", 531};
const HostCall kClearGlobal{
    "HAccessGlVar(proc_id,64,GV_WRITE_INFO,NULL,(double)0,(char *)NULL,(Hkey)NULL,0)", 532};
#define RESTORE_TEXT                                                                               \
    "HAccessGlVar(proc_id,64,GV_WRITE_INFO,NULL,(double)save,(char *)NULL,(Hkey)NULL,0)"

#endif

// The three restores share one text, so the line alone tells them apart: 542 when image 0 failed,
// 549 for image 1 or 2, 553 after success.
const HostCall kRestoreAfterFirstImage{RESTORE_TEXT, 542};
const HostCall kRestoreAfterImage{RESTORE_TEXT, 549};
const HostCall kRestoreGlobal{RESTORE_TEXT, 553};

} // namespace hvelmora
