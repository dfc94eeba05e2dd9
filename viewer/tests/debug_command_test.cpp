// The Debug command: the register tester opens only behind its password, and closes again.
#include "viewer_fixture.h"

#include "app/password_switch.h"
#include "panels/password_dlg.h"
#include "panels/tester_password.h"
#include "velm/ui/modal_hook.h"
#include "velm/win32/text.h"

#include <unistd.h>

#include <cstdio>

namespace velm::viewer::testing {
namespace {

const char16_t NO_PASSWORD[] =
    u"The register tester has no password. Set one with: Velmora --set-tester-password";

// Each test boots the viewer and starts it before any Debug command. The helpers store a password
// and answer the modal dialog, so the tests need no user.
class DebugCommand : public ViewerTest {
protected:
    void SetUp() override {
        ViewerTest::SetUp();
        boot({{}});
        start();
    }
    // The hook captures this, so it must be gone before the fixture is, even if a test ends early.
    void TearDown() override {
        velm::ui::set_modal_hook({});
        ViewerTest::TearDown();
    }
    // Sets the password as the switch does from a pipe.
    void set_password(const std::string& text) {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        // The line is far smaller than a pipe's buffer, so one thread can write it all and read it
        // back afterwards.
        const std::string line = text + "\n";
        ASSERT_EQ(write(fds[1], line.data(), line.size()), ssize_t(line.size()));
        ::close(fds[1]);
        FILE* out = std::tmpfile();
        // EXPECT rather than ASSERT: after a failure the temporary file and the read end are still
        // closed.
        EXPECT_EQ(SetTesterPassword(u"--set-tester-password", fds[0], out), 0);
        std::fclose(out);
        ::close(fds[0]);
    }
    // Runs Debug, answering the password dialog with entry and the button.
    void debug_with(const char16_t* entry, int button = IDOK) {
        // Installed before the command, because the dialog is modal and the command returns only
        // once it has closed.
        velm::ui::set_modal_hook([=, this](HWND dialog) {
            ++dialogs_shown;
            HWND edit = ::GetDlgItem(dialog, IDC_PASSWORD);
            EXPECT_TRUE(::GetWindowLongPtrW(edit, GWL_STYLE) & ES_PASSWORD);
            ::SetWindowTextW(edit, entry);
            ::SendMessageW(::GetDlgItem(dialog, button), BM_CLICK, 0, 0);
            // The click is sent, not posted, so it has been handled here. The edit must be empty
            // after OK and Cancel alike.
            EXPECT_EQ(::GetWindowTextLengthW(edit), 0);
        });
        command(ID_HELP_DEBUG);
        velm::ui::set_modal_hook({});
    }
    bool tester_shown() { return frame().m_CardTesterDlg.IsWindowVisible(); }

    int dialogs_shown = 0;
};

TEST_F(DebugCommand, WithoutAPasswordOnlyTellsHowToSetOne) {
    debug_with(u"");
    // A value that is not a password hash counts as none.
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Bramel\\Velmora\\Tester", 0, nullptr,
                              0, KEY_SET_VALUE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const char16_t plain[] = u"12345678";
    // The size is in bytes and includes the terminator: 9 char16_t units, 18 bytes.
    RegSetValueExW(key, u"PasswordHash", 0, REG_SZ, reinterpret_cast<const BYTE*>(plain),
                   sizeof(plain));
    RegCloseKey(key);
    // Typing the very text that is stored must not help: the message comes again and no dialog
    // opens.
    debug_with(u"12345678");

    EXPECT_EQ(message_texts(), std::vector<std::u16string>(2, NO_PASSWORD));
    EXPECT_EQ(dialogs_shown, 0);
    EXPECT_FALSE(tester_shown());
}

TEST_F(DebugCommand, OnlyTheWholePasswordOpensTheTesterAndDebugClosesIt) {
    set_password("Pass-w0r");
    // The near misses differ in case, length, a leading space or the button. The stored password
    // has 8 characters, so the 9-character entry catches a comparison that stops at the eighth.
    // The opening case must be last, since Debug closes a tester that is already shown instead of
    // asking.
    struct Case {
        const char16_t* entry;
        int button;
        bool opens;
    } cases[] = {
        {u"pASS-W0R", IDOK, false},  {u"Pass-w0rd", IDOK, false}, {u"Pass-w0", IDOK, false},
        {u" Pass-w0r", IDOK, false}, {u"", IDOK, false},          {u"Pass-w0r", IDCANCEL, false},
        {u"Pass-w0r", IDOK, true},
    };
    for (const Case& c : cases) {
        debug_with(c.entry, c.button);
        EXPECT_EQ(tester_shown(), c.opens) << velm::win32::to_utf8(c.entry);
    }
    EXPECT_EQ(dialogs_shown, int(std::size(cases)));
    EXPECT_TRUE(frame().m_CardTesterDlg.m_bVisible);

    // Debug while the tester is shown closes it without asking.
    debug_with(u"");
    EXPECT_FALSE(tester_shown());
    EXPECT_FALSE(frame().m_CardTesterDlg.m_bVisible);
    // Still one dialog per case: the hook was set for the closing call too but did not run.
    EXPECT_EQ(dialogs_shown, int(std::size(cases)));
    EXPECT_TRUE(message_texts().empty());
}

} // namespace
} // namespace velm::viewer::testing
