// The module's factory template table: the video source's entry, which nothing registers (the
// init export makes the filter itself).
#include "video_source/video_source.h"

CFactoryTemplate g_Templates[] = {
    {u"TalDSMovieWriter", &CLSID_PushSourceReadRAW, CPushSourceReadRAW::CreateInstance, nullptr,
     nullptr},
};
int g_cTemplates = 1;
