#include "capture/capture_frame.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <deque>
#include <mutex>

namespace {

LPVOID VirtualAllocate(SIZE_T size) {
    return VirtualAlloc(nullptr, size, MEM_COMMIT, PAGE_READWRITE);
}

// Blocks of released records, kept for the next records of the same size: a running capture
// then reuses a few blocks instead of mapping and faulting in a fresh one per frame.
class CSpareBlocks {
public:
    LPVOID Take(SIZE_T size) {
        std::lock_guard lock(m_lock);
        const auto it = std::find_if(m_blocks.begin(), m_blocks.end(),
                                     [&](const Block& block) { return block.size == size; });
        if (it == m_blocks.end())
            return nullptr;
        const LPVOID data = it->data;
        m_blocks.erase(it);
        return data;
    }

    // Keeps the block, releasing the oldest spare when the list is full.
    void Give(LPVOID data, SIZE_T size) {
        LPVOID released = data;
        {
            std::lock_guard lock(m_lock);
            if (!m_bClosed) {
                released = m_blocks.size() == kMaxBlocks ? m_blocks.front().data : nullptr;
                if (released)
                    m_blocks.pop_front();
                m_blocks.push_back({data, size});
            }
        }
        if (released)
            VirtualFree(released, 0, MEM_RELEASE);
    }

    // Releases the kept blocks; once closed, given blocks are released at once.
    void Clear(bool close = false) {
        std::deque<Block> blocks;
        {
            std::lock_guard lock(m_lock);
            m_bClosed = m_bClosed || close;
            blocks.swap(m_blocks);
        }
        for (const Block& block : blocks)
            VirtualFree(block.data, 0, MEM_RELEASE);
    }

private:
    // A queue of one to three records reuses its blocks; a longer backlog is released.
    static constexpr size_t kMaxBlocks = 4;
    struct Block {
        LPVOID data;
        SIZE_T size;
    };
    std::mutex m_lock;
    std::deque<Block> m_blocks; // oldest first
    bool m_bClosed = false;
};

// Never destroyed, so that records released during the exit still find it.
CSpareBlocks& SpareBlocks() {
    static auto* spares = new CSpareBlocks;
    return *spares;
}

struct CReleaseSparesAtExit {
    ~CReleaseSparesAtExit() { SpareBlocks().Clear(true); }
} g_ReleaseSparesAtExit;

std::atomic<CaptureAllocator> g_pfnAllocate{VirtualAllocate};

} // namespace

void SetCaptureAllocator(CaptureAllocator pfnAllocate) {
    g_pfnAllocate = pfnAllocate ? pfnAllocate : VirtualAllocate;
    SpareBlocks().Clear();
}

CCaptureFrame::CCaptureFrame(const ORVSDI_FrameInfo& info, const ORVSDI_CameraData& camera,
                             DWORD nKind, const ORVSDI_CSC& csc, const ORVSDI_LUT* pLut)
    : m_FrameInfo(info), m_CameraData(camera), m_Csc(csc),
      m_pLut(pLut ? new ORVSDI_LUT(*pLut) : nullptr), m_nKind(nKind) {
    GetLocalTime(&m_CaptureTime);
    // An empty block still gets a copy, so that a null copy always means no memory.
    const SIZE_T size = std::max<SIZE_T>(info.dwRawSize, 1);
    const CaptureAllocator pfnAllocate = g_pfnAllocate.load();
    // A replaced allocator is asked for every block, so that its failures reach the records.
    LPVOID block = nullptr;
    if (pfnAllocate == VirtualAllocate) {
        m_nSpareSize = size;
        block = SpareBlocks().Take(size);
    }
    m_FrameInfo.lpRawBuffer = block ? block : pfnAllocate(size);
    if (m_FrameInfo.lpRawBuffer && info.lpRawBuffer)
        memcpy(m_FrameInfo.lpRawBuffer, info.lpRawBuffer, info.dwRawSize);
}

CCaptureFrame::~CCaptureFrame() {
    if (m_FrameInfo.lpRawBuffer && m_nSpareSize)
        SpareBlocks().Give(m_FrameInfo.lpRawBuffer, m_nSpareSize);
    else if (m_FrameInfo.lpRawBuffer)
        VirtualFree(m_FrameInfo.lpRawBuffer, 0, MEM_RELEASE);
    delete m_pLut;
}
