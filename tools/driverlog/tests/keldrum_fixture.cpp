/*
 * Drives the Keldrum dialog the way a user would and reports what came of it. A test boots the
 * machine, then calls run, which opens the dialog and hands its window to the test's callback; the
 * free functions below act on that window. Boxes shown meanwhile collect in boxes_, which SetUp
 * must install before a dialog runs and box_texts reads afterwards.
 */
#include "keldrum_fixture.h"

#include "driver_parameters.h"
#include "velm/ui/modal_hook.h"

#include <afxwin.h>

#include "keldrum_dlg.h"

namespace keldrum::testing {

void KeldrumTest::SetUp() {
    GuiTest::SetUp();
    boxes_ = std::make_shared<velm::ui::RecordingDialogService>();
    velm::ui::set_dialog_service(boxes_);
}

void KeldrumTest::TearDown() {
    // run leaves its hook installed, and the hook holds run's callback by reference, so it must go
    // before another dialog can open.
    velm::ui::set_modal_hook({});
    velm::ui::set_dialog_service(nullptr);
    machine_.shutdown();
    AfxDeleteTempMaps();
    GuiTest::TearDown();
}

void KeldrumTest::boot(unsigned boards) {
    // A failed ASSERT leaves only this helper; the calling function goes on.
    ASSERT_EQ(machine_.boot(std::vector<velm::testsupport::BoardSpec>(boards)), 0);
}

void KeldrumTest::set_value(const WCHAR* name, DWORD type, const void* data, DWORD size) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kDriverParametersKey, 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), size),
              ERROR_SUCCESS);
    RegCloseKey(key);
}

std::optional<DWORD> KeldrumTest::dword(const WCHAR* name) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kDriverParametersKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return std::nullopt;
    DWORD type = 0, value = 0, size = sizeof(value);
    const LSTATUS status =
        RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(key);
    // A value longer than four bytes already fails the query; the size test catches shorter ones,
    // such as a two-byte REG_DWORD.
    if (status != ERROR_SUCCESS || type != REG_DWORD || size != sizeof(value))
        return std::nullopt;
    return value;
}

void KeldrumTest::run(const std::function<void(HWND)>& user) {
    // Set before DoModal, which blocks until the dialog closes: the hook runs the callback inside
    // it and then cancels, hence the expected IDCANCEL.
    velm::ui::set_modal_hook([&](HWND dialog) {
        user(dialog);
        click(dialog, IDCANCEL);
    });
    CKeldrumDlg dlg;
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}

// Reading does not clear the list, so a second call returns the earlier boxes again.
std::vector<std::u16string> KeldrumTest::box_texts() {
    std::lock_guard guard(boxes_->mutex);
    std::vector<std::u16string> texts;
    for (const auto& box : boxes_->message_boxes) {
        EXPECT_EQ(box.caption, u"ERROR");
        EXPECT_EQ(box.type, UINT(MB_OK | MB_ICONERROR));
        texts.push_back(box.text);
    }
    return texts;
}

void click(HWND dialog, int id) {
    // SendMessageW returns after the click has been handled, so a test can check its direct
    // effects on the next line.
    SendMessageW(GetDlgItem(dialog, id), BM_CLICK, 0, 0);
}

bool checked(HWND dialog, int id) {
    return IsDlgButtonChecked(dialog, id) == BST_CHECKED;
}

bool enabled(HWND dialog, int id) {
    return IsWindowEnabled(GetDlgItem(dialog, id));
}

int selection(HWND dialog) {
    return int(SendDlgItemMessageW(dialog, IDC_LOG_OUTPUT, CB_GETCURSEL, 0, 0));
}

std::vector<std::u16string> output_items(HWND dialog) {
    std::vector<std::u16string> items;
    const int count = int(SendDlgItemMessageW(dialog, IDC_LOG_OUTPUT, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        // CB_GETLBTEXT takes no buffer length, so an item must fit in 63 characters and its
        // terminator.
        WCHAR item[64] = {};
        SendDlgItemMessageW(dialog, IDC_LOG_OUTPUT, CB_GETLBTEXT, WPARAM(i),
                            reinterpret_cast<LPARAM>(item));
        items.push_back(item);
    }
    return items;
}

std::u16string text(HWND dialog, int id) {
    WCHAR buffer[256] = {};
    GetDlgItemTextW(dialog, id, buffer, 256);
    return buffer;
}

void set_text(HWND dialog, int id, const std::u16string& text) {
    SetDlgItemTextW(dialog, id, text.c_str());
}

} // namespace keldrum::testing
