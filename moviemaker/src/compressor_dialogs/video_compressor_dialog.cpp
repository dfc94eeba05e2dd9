// The video compressor's configuration: its property pages in a frame, or its VfW dialog.
#include "compressor_dialogs.h"

#include <olectl.h>

using velm::com::ComPtr;

void ShowVideoCompressorDialog(IBaseFilter* compressor, HWND parent) {
    ComPtr<ISpecifyPropertyPages> specify;
    // Offering ISpecifyPropertyPages settles the choice: the VfW dialog is not tried even if the
    // page list turns out empty.
    if (SUCCEEDED(compressor->QueryInterface(IID_ISpecifyPropertyPages, specify.put_void()))) {
        CAUUID pages{};
        if (SUCCEEDED(specify->GetPages(&pages)) && pages.cElems > 0) {
            IUnknown* object = compressor;
            OleCreatePropertyFrame(parent, 30, 30, u"Video compressor properties", 1, &object,
                                   pages.cElems, pages.pElems, 0, 0, nullptr);
        }
        // GetPages allocates the array and leaves freeing to its caller; pages starts zeroed, so
        // after a call that failed without filling it this frees null, which does nothing.
        CoTaskMemFree(pages.pElems);
        return;
    }
    ComPtr<IAMVfwCompressDialogs> vfw;
    if (SUCCEEDED(compressor->QueryInterface(IID_IAMVfwCompressDialogs, vfw.put_void())))
        vfw->ShowDialog(VfwCompressDialog_Config, parent);
}
