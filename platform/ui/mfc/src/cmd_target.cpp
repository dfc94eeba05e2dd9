/*
 * Finds and runs the handler for a command, notification or reflected message by searching message
 * maps from the most derived class to its bases. OnCmdMsg unpacks the code and picks where the
 * result goes, then DispatchCmd looks up the entry. The same path serves update-UI requests and
 * queries that only ask whether a handler exists.
 */
#include "velm/mfc/cmd_target.h"

IMPLEMENT_DYNAMIC(CCmdTarget, CObject)

namespace {

// OnCmdMsg's nCode: an update-UI request, or a code in the low word with the message kind
// (0 for WM_COMMAND, WM_NOTIFY or a reflected message) in the high word.
struct CommandKey {
    UINT message;
    UINT code;
};

CommandKey split(int nCode) {
    // Tested before the split, which would cut the value to its low word. Otherwise 0x004E0005
    // gives message 0x004E and code 5, and plain 0 gives WM_COMMAND with code 0.
    if (UINT(nCode) == CN_UPDATE_COMMAND_UI)
        return {WM_COMMAND, CN_UPDATE_COMMAND_UI};
    UINT message = HIWORD(nCode);
    return {message ? message : WM_COMMAND, LOWORD(nCode)};
}

bool code_matches(UINT entry_code, UINT code) {
    if (code == CN_UPDATE_COMMAND_UI || entry_code == CN_UPDATE_COMMAND_UI)
        return entry_code == code;
    // The requested code was cut to 16 bits by split, so a negative entry code such as -2 has to
    // match as 0xFFFE.
    return LOWORD(entry_code) == code;
}

} // namespace

const AFX_MSGMAP* PASCAL CCmdTarget::GetThisMessageMap() {
    // The null handler ends FindEntry's inner loop, so every entry table needs such a last row.
    static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, nullptr}};
    static const AFX_MSGMAP map = {nullptr, &entries[0]};
    return &map;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const {
    return GetThisMessageMap();
}

const AFX_MSGMAP_ENTRY* CCmdTarget::FindEntry(const AFX_MSGMAP* map, UINT nMessage, UINT nCode,
                                              UINT nID) {
    bool command = nMessage == WM_COMMAND || nMessage == WM_NOTIFY || nMessage >= WM_REFLECT_BASE;
    // Derived maps come first, so their entries override the bases'; within one map the first
    // match wins, and ID ranges include both ends.
    for (; map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr)
        for (auto* e = map->lpEntries; e->pfn; ++e) {
            if (e->nMessage != nMessage || nID < e->nID || nID > e->nLastID)
                continue;
            if (command ? code_matches(e->nCode, nCode) : e->nCode == nCode)
                return e;
        }
    return nullptr;
}

BOOL CCmdTarget::DispatchCmd(UINT nMessage, UINT nCode, UINT nID, void* pExtra, LRESULT* pResult,
                             AFX_CMDHANDLERINFO* pHandlerInfo) {
    auto* entry = FindEntry(GetMessageMap(), nMessage, nCode, nID);
    if (!entry)
        return FALSE;
    // A caller passing pHandlerInfo only asks who would handle the message; no handler runs.
    if (pHandlerInfo) {
        pHandlerInfo->pTarget = this;
        return TRUE;
    }
    AFX_DISPATCH d{nMessage, 0, 0, nID, pExtra, pResult};
    if (nCode == CN_UPDATE_COMMAND_UI) {
        auto* cmd_ui = static_cast<CCmdUI*>(pExtra);
        // Cleared before the call, so a handler declines by setting it; FALSE is then returned and
        // routing can go on.
        cmd_ui->m_bContinueRouting = FALSE;
        entry->pfn(this, d);
        return !cmd_ui->m_bContinueRouting;
    }
    return entry->pfn(this, d);
}

BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    auto key = split(nCode);
    LRESULT ignored = 0;
    LRESULT* result = &ignored;
    if (key.message == WM_NOTIFY || key.message == WM_NOTIFY + WM_REFLECT_BASE)
        result = static_cast<AFX_NOTIFY*>(pExtra)->pResult;
    if (!result)
        result = &ignored;
    return DispatchCmd(key.message, key.code, nID, pExtra, result, pHandlerInfo);
}
