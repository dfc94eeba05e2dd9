// The module's class table and entry point: DllMain hands every notification to the base
// classes, whose DllEntryPoint keeps the module handle that registration names.
#include "audio/audio.h"
#include "pages/pages.h"
#include "video/video.h"

#include "identity/build_identity.h"

CFactoryTemplate g_Templates[] = {
    {u"Velmora Capture Video", &CLSID_VelmCapture, CVelmCapture::CreateInstance, nullptr, nullptr},
    {u"Velmora Capture Audio", &CLSID_VelmAudioCapture, CVelmAudioCapture::CreateInstance, nullptr,
     nullptr},
    {nullptr, &CLSID_VelmAudioPropertyPage, CVelmAudioPropertyPage::CreateInstance, nullptr,
     nullptr},
    {nullptr, &CLSID_VelmStreamPropCSC, CVelmStreamPropCSC::CreateInstance, nullptr, nullptr},
    {nullptr, &CLSID_VelmStreamPropRGB, CVelmStreamPropRGB::CreateInstance, nullptr, nullptr},
};
int g_cTemplates = sizeof(g_Templates) / sizeof(g_Templates[0]);

namespace {

BOOL DllMain(HINSTANCE hInstance, DWORD ulReason, LPVOID pv) {
    if (ulReason == DLL_PROCESS_ATTACH)
        orvsdi::build::set_module_handle(hInstance);
    return DllEntryPoint(hInstance, ulReason, pv);
}

} // namespace

VELM_DLL_ENTRY(DllMain)
