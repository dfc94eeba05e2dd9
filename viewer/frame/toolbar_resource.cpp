/*
 * Fills a toolbar from the TOOLBAR resource and the bitmap that share one id, returning FALSE when
 * the record is missing, is not version 1 or its buttons cannot be set.
 */
#include "frame/toolbar_resource.h"

#include <vector>

namespace {

// The compiled TOOLBAR record: version, button width and height, count, then the ids.
struct ToolBarData {
    WORD wVersion;
    WORD wWidth;
    WORD wHeight;
    WORD wItemCount;
};

} // namespace

BOOL LoadToolBarResource(CToolBar& bar, UINT nIDResource) {
    HINSTANCE hInst = AfxGetResourceHandle();
    HRSRC hRsrc = FindResourceW(hInst, MAKEINTRESOURCEW(nIDResource), RT_TOOLBAR);
    if (!hRsrc)
        return FALSE;
    auto* data = static_cast<const ToolBarData*>(LockResource(LoadResource(hInst, hRsrc)));
    if (!data || data->wVersion != 1)
        return FALSE;
    // The ids follow the four-word header directly.
    const WORD* items = reinterpret_cast<const WORD*>(data + 1);
    std::vector<UINT> ids(items, items + data->wItemCount);
    if (!bar.SetButtons(ids.data(), int(ids.size())))
        return FALSE;
    // A button needs a margin around its image: 16 x 15 images give 23 x 22 buttons.
    bar.SetSizes(CSize(data->wWidth + 7, data->wHeight + 7), CSize(data->wWidth, data->wHeight));
    bar.SetBitmap(LoadBitmapW(hInst, MAKEINTRESOURCEW(nIDResource)));
    return TRUE;
}
