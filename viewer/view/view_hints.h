// The hints the live view is updated with: the geometry or zoom changed, or a new frame is ready
// in the main window's holder.
#pragma once

#include <afxwin.h>

class CFrameHolder;

class CUpdateViewHint : public CObject {
    DECLARE_DYNAMIC(CUpdateViewHint)
};

class CImageReadyHint : public CObject {
    DECLARE_DYNAMIC(CImageReadyHint)
public:
    explicit CImageReadyHint(CFrameHolder* pHolder) : m_pHolder(pHolder) {}
    CFrameHolder* m_pHolder;
};
