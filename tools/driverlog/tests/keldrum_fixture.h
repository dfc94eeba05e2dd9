// Keldrum's dialog on the offscreen GUI thread: a fresh VELMORA_HOME, message boxes recorded, a
// stepped simulated machine with the real driver, and the debugger output captured.
#pragma once

#include "gui_fixture.h"
#include "velm/testsupport/machine_test.h"
#include "velm/ui/dialog_service.h"

#include <windows.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace keldrum::testing {

class KeldrumTest : public velm::ui::testing::GuiTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Boots a machine of `boards` stepped boards; every test boots one before the dialog runs.
    void boot(unsigned boards);

    // Values of the driver's Parameters key.
    void set_value(const WCHAR* name, DWORD type, const void* data, DWORD size);
    void set_dword(const WCHAR* name, DWORD value) {
        set_value(name, REG_DWORD, &value, sizeof(value));
    }
    // A REG_DWORD value, nothing when it is missing or of another type or size.
    std::optional<DWORD> dword(const WCHAR* name);

    // Runs the dialog modally; `user` acts on it, then "Close" ends it.
    void run(const std::function<void(HWND dialog)>& user);

    std::vector<std::u16string> box_texts();

    velm::testsupport::TempHome home_{"keldrum"};
    velm::testsupport::DebugCapture debugger_;
    velm::testsupport::TestMachine machine_;
    std::shared_ptr<velm::ui::RecordingDialogService> boxes_;
};

// What a user does with the dialog's controls, and what they show.
void click(HWND dialog, int id);
bool checked(HWND dialog, int id);
bool enabled(HWND dialog, int id);
int selection(HWND dialog); // of the output type combo box, -1 for none
std::vector<std::u16string> output_items(HWND dialog);
std::u16string text(HWND dialog, int id);
void set_text(HWND dialog, int id, const std::u16string& text);

} // namespace keldrum::testing
