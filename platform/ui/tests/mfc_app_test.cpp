// The application object: profile values in the registry, the message loop's idle processing,
// worker threads.
#include "mfc_print.h"
#include "gui_fixture.h"
#include "velm/win32/registry.h"
#include "velm/win32/system.h"
#include "velm/win32/text.h"

#include <afxwin.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace velm::ui::testing {
namespace {

// An application that keeps a record of its idle passes and ends its own message loop: once the
// base class has no more idle work, OnIdle posts quit code 3, which Run then returns.
class IdleApp : public CWinApp {
public:
    IdleApp() : CWinApp(u"Velmora") {}
    std::vector<LONG> counts;
    std::vector<bool> queue_empty; // nothing was queued when OnIdle ran
    BOOL OnIdle(LONG lCount) override {
        counts.push_back(lCount);
        MSG msg;
        // PM_NOREMOVE leaves a found message in the queue, so looking does not change what the
        // loop handles next. The look has to come before PostQuitMessage below, whose WM_QUIT
        // would itself make the queue seem occupied.
        queue_empty.push_back(!PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE));
        BOOL more = CWinApp::OnIdle(lCount);
        // While the base class answers TRUE the loop calls again with the next count. At FALSE the
        // loop would wait for a message, and with nothing left to arrive the test would hang
        // without this quit.
        if (!more)
            PostQuitMessage(3);
        return more;
    }
};

// Gives each test its own home directory and a reset registry store, so values written by one test
// are not found by the next.
class App : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/velm_mfc_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        home = pattern;
        setenv("VELMORA_HOME", pattern, 1);
        velm::win32::registry::reset_store();
    }
    void TearDown() override {
        velm::win32::registry::reset_store();
        unsetenv("VELMORA_HOME");
        // With an error code, a failed removal is not thrown as an exception out of TearDown, and
        // the base class still gets its turn.
        std::error_code ec;
        std::filesystem::remove_all(home, ec);
        GuiTest::TearDown();
    }
    std::filesystem::path home;
};

TEST_F(App, ProfileValuesRoundTripUnderTheApplicationKey) {
    CWinApp app(u"Velmora");
    EXPECT_EQ(AfxGetApp(), &app);
    // Without a registry key nothing is stored.
    EXPECT_FALSE(app.WriteProfileInt(u"Overlay", u"IsEnable", 1));
    // The default 9 differs from the 1 just refused, so a value stored in spite of the FALSE would
    // show here.
    EXPECT_EQ(app.GetProfileInt(u"Overlay", u"IsEnable", 9), 9u);

    app.SetRegistryKey(u"Bramel");
    // The read below returns an unsigned number, so -24 comes back as 0xFFFFFFE8 and needs the
    // cast to int before comparing.
    EXPECT_TRUE(app.WriteProfileInt(u"Overlay", u"FontSize", -24));
    EXPECT_TRUE(app.WriteProfileString(u"Overlay", u"FontFace", u"Times New Roman"));
    BYTE placement[44];
    // The values run from 0 to 43 * 5 = 215, which fits a byte without wrapping, so all 44 differ
    // and a shifted or swapped byte is noticed.
    for (int i = 0; i < 44; ++i)
        placement[i] = BYTE(i * 5);
    EXPECT_TRUE(app.WriteProfileBinary(u"FloatingWindows", u"CMainFrame", placement, 44));

    EXPECT_EQ(int(app.GetProfileInt(u"Overlay", u"FontSize", 0)), -24);
    EXPECT_EQ(app.GetProfileString(u"Overlay", u"FontFace"), CString(u"Times New Roman"));
    EXPECT_EQ(app.GetProfileString(u"Overlay", u"Missing", u"dflt"), CString(u"dflt"));
    EXPECT_EQ(app.GetProfileInt(u"Overlay", u"Missing", 64), 64u);
    LPBYTE data = nullptr;
    UINT bytes = 0;
    // On success the buffer belongs to the caller and is released with delete[]. The assertion
    // stops the test before a null buffer reaches memcmp.
    ASSERT_TRUE(app.GetProfileBinary(u"FloatingWindows", u"CMainFrame", &data, &bytes));
    EXPECT_EQ(bytes, 44u);
    EXPECT_EQ(memcmp(data, placement, 44), 0);
    delete[] data;
    // data still holds the address freed above, so the null check that follows proves that the
    // failing call itself clears the pointer.
    EXPECT_FALSE(app.GetProfileBinary(u"FloatingWindows", u"CPlayer", &data, &bytes));
    EXPECT_EQ(data, nullptr);

    // The values live at HKEY_CURRENT_USER\Software\Bramel\Velmora\<section>.
    HKEY key = nullptr;
    ASSERT_EQ(
        RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Bramel\\Velmora\\Overlay", 0, KEY_READ, &key),
        ERROR_SUCCESS);
    // size goes in as the room available, 4 bytes, and comes out as the number of bytes the value
    // has.
    DWORD type = 0, value = 0, size = sizeof(value);
    EXPECT_EQ(
        RegQueryValueExW(key, u"FontSize", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size),
        ERROR_SUCCESS);
    EXPECT_EQ(type, DWORD(REG_DWORD));
    RegCloseKey(key);

    // An entry of another type is not an integer.
    EXPECT_EQ(app.GetProfileInt(u"Overlay", u"FontFace", 5), 5u);
}

TEST_F(App, ProfileStringsStoredWithoutTerminatorComeBackTerminated) {
    CWinApp app(u"Velmora");
    app.SetRegistryKey(u"Bramel");
    // Nothing has been written to this section yet, and a usable key is still expected. The caller
    // closes it.
    HKEY section = app.GetSectionKey(u"Player");
    ASSERT_NE(section, nullptr);
    // Nine UTF-16 units, so the size passed for Folder is 18 bytes and leaves the terminator out.
    std::u16string folder = u"C:\\Stills";
    // No terminator, and an odd byte count, as other writers leave them.
    RegSetValueExW(section, u"Folder", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.data()),
                   DWORD(folder.size() * 2));
    // Five bytes are two whole units, C and the colon, plus half of the backslash. The half unit
    // is dropped on reading, which gives "C:".
    RegSetValueExW(section, u"Odd", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.data()), 5);
    RegCloseKey(section);
    CString read = app.GetProfileString(u"Player", u"Folder");
    EXPECT_EQ(read, CString(u"C:\\Stills"));
    // The unit just past the counted length must be zero, or code that takes the pointer as a C
    // string would run on.
    EXPECT_EQ(read.GetString()[read.GetLength()], 0);
    EXPECT_EQ(app.GetProfileString(u"Player", u"Odd"), CString(u"C:"));
}

TEST_F(App, IdleProcessingRunsOnlyWhenTheQueueIsEmpty) {
    IdleApp app;
    ASSERT_TRUE(AfxWinInit(nullptr, nullptr, nullptr, SW_SHOW));
    HWND raw = make(WS_OVERLAPPEDWINDOW, {0, 0, 100, 100});
    // Both messages are queued before Run starts, so an idle pass that came too early would find
    // one of them and record false.
    PostMessageW(raw, WM_APP, 0, 0);
    PostMessageW(raw, WM_APP, 1, 0);
    EXPECT_EQ(app.Run(), 3);
    // A lower bound, because the number of passes is up to the base class. Two are enough to see
    // the count start at 0 and go up by one.
    ASSERT_GE(app.counts.size(), 2u);
    EXPECT_EQ(app.counts[0], 0);
    EXPECT_EQ(app.counts[1], 1);
    EXPECT_EQ(take({WM_APP}).size(), 2u); // both posts were handled before idle time
    for (bool empty : app.queue_empty)
        EXPECT_TRUE(empty);
    AfxWinTerm();
}

// Keeps the command line InitInstance saw, and ends there with code 4.
class ArgumentsApp : public CWinApp {
public:
    ArgumentsApp() : CWinApp(u"Velmora") {}
    CString seen;
    BOOL InitInstance() override {
        seen = m_lpCmdLine;
        m_nQuitCode = 4;
        // FALSE ends the application before its message loop, so nobody has to post a quit
        // message.
        return FALSE;
    }
};

TEST_F(App, TheApplicationGetsTheArgumentsAfterTheProgramName) {
    // The kernel lists this process's own arguments here, with a zero byte after each. Using the
    // real ones keeps the test valid however it was started, for instance with a test filter.
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::u16string> args;
    std::vector<char*> argv;
    // For "a\0bc\0" the passes cover 0 to 1 and 2 to 4, then the search from 5 finds nothing and
    // ends the loop. An empty argument yields an empty string and is kept.
    for (size_t start = 0, end; (end = raw.find('\0', start)) != raw.npos; start = end + 1) {
        args.push_back(velm::win32::to_utf16(raw.substr(start, end - start)));
        // These pointers lead into raw and rely on its zero bytes as terminators, so raw must stay
        // unchanged until AfxWinMain has returned.
        argv.push_back(raw.data() + start);
    }
    // Without at least the program name, begin() + 1 below would step past the end of the vector.
    ASSERT_FALSE(args.empty());
    ArgumentsApp app;
    EXPECT_EQ(AfxWinMain(int(argv.size()), argv.data()), 4);
    std::vector<std::u16string> after(args.begin() + 1, args.end());
    EXPECT_EQ(app.seen, CString(velm::win32::join_command_line(after).c_str()));
}

// Eats F1 for all its descendants; quits on F2.
class KeyFrame : public CWnd {
public:
    BOOL PreTranslateMessage(MSG* pMsg) override {
        if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_F1)
            return TRUE;
        // The hook posts the quit but still returns FALSE, so the F2 message is dispatched to its
        // window before the loop ends.
        if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_F1 + 1)
            PostQuitMessage(0);
        return FALSE;
    }
};

TEST_F(App, MessagesPassThePreTranslateHooksOfTheirWindowAndItsAncestorsFirst) {
    CWinApp app(u"Velmora");
    ASSERT_TRUE(AfxWinInit(nullptr, nullptr, nullptr, SW_SHOW));
    KeyFrame main;
    ASSERT_TRUE(
        main.CreateEx(0, nullptr, u"main", WS_OVERLAPPEDWINDOW, CRect(0, 0, 200, 200), nullptr, 0));
    app.m_pMainWnd = &main;
    HWND child = make(WS_CHILD | WS_VISIBLE, {0, 0, 50, 50}, main.m_hWnd, 7);
    // The keys go to the child, not to main, so main's hook can see them only by way of the
    // child's ancestors.
    PostMessageW(child, WM_KEYDOWN, VK_F1, 1);
    PostMessageW(child, WM_KEYDOWN, 'A', 1);
    PostMessageW(child, WM_KEYDOWN, VK_F1 + 1, 1);
    app.Run();
    std::vector<WPARAM> keys;
    for (const auto& s : take({WM_KEYDOWN}))
        keys.push_back(s.wparam);
    // F1 is missing because the hook returned TRUE for it. The other two were passed on and
    // arrived in posting order.
    EXPECT_EQ(keys, (std::vector<WPARAM>{'A', VK_F1 + 1}));
    // app outlives main, since locals are destroyed in reverse order, so the pointer is cleared
    // before main goes.
    app.m_pMainWnd = nullptr;
    main.DestroyWindow();
    AfxWinTerm();
}

TEST_F(App, WorkerThreadsStartSuspendedWhenAskedAndKnowTheirThreadObject) {
    // This lives on the test's stack, so the test must not leave the scope before the thread has
    // ended.
    struct Shared {
        HANDLE done;
        CWinThread* seen = nullptr;
        UINT param = 0;
    } shared{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    CWinThread* thread = AfxBeginThread(
        [](LPVOID p) -> UINT {
            auto* s = static_cast<Shared*>(p);
            s->seen = AfxGetThread();
            s->param = 42;
            SetEvent(s->done);
            return 0;
        },
        &shared, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
    ASSERT_NE(thread, nullptr);
    // This has to happen while the thread is suspended. A running thread could finish and delete
    // its object first, leaving the pointer and the handle used below invalid.
    thread->m_bAutoDelete = FALSE;
    EXPECT_EQ(WaitForSingleObject(shared.done, 0), DWORD(WAIT_TIMEOUT)); // still suspended
    thread->ResumeThread();
    // The wait is on the thread and not on the event, because the event is set while the function
    // is still running and the object may be deleted only after the thread has ended.
    EXPECT_EQ(WaitForSingleObject(thread->m_hThread, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(shared.seen, thread);
    EXPECT_EQ(shared.param, 42u);
    delete thread;
    CloseHandle(shared.done);
}

} // namespace
} // namespace velm::ui::testing
