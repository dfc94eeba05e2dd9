// Window classes, creation and destruction, window data, and bad input to the windowing calls.
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace {

// Exercises the windowing calls: class registration, window creation and teardown, window data,
// thread ownership and error codes. Most windows use one shared class whose procedure writes the
// messages it gets into a Log; the Log's address travels through the creation parameter into the
// window's user data. Tests then compare the recorded messages with an exact list, so an extra
// message fails as surely as a missing one. Bad calls are listed in tables that expect_failures()
// runs, checking both the result and the last error.
constexpr LPCWSTR kClass = u"VelmWindowsTest";

// What a window's procedure saw, with the creation parameter it got.
struct Log {
    std::vector<UINT> messages;
    void* create_param = nullptr;
    // What logging_proc answers to WM_CREATE and WM_NCCREATE. The defaults let creation go on; -1
    // here or FALSE below makes the window refuse it.
    LRESULT create_result = 0;
    BOOL nccreate_result = TRUE;
};

// Records a message in the window's Log and otherwise leaves the work to DefWindowProcW, apart
// from the two creation messages, which the Log answers. The window keeps a bare pointer, so the
// Log has to outlive it: destruction still writes to it.
LRESULT CALLBACK logging_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    if (msg == WM_NCCREATE) {
        // Stores the Log pointer before it is read below, so that WM_NCCREATE itself is recorded
        // too.
        auto* cs = reinterpret_cast<CREATESTRUCTW*>(lparam);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
    }
    auto* log = reinterpret_cast<Log*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    // No Log yet, or a window made with a null one: nothing to record, so the default procedure
    // handles the message.
    if (!log)
        return DefWindowProcW(hwnd, msg, wparam, lparam);
    log->messages.push_back(msg);
    if (msg == WM_NCCREATE) {
        log->create_param = reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams;
        return log->nccreate_result;
    }
    if (msg == WM_CREATE)
        return log->create_result;
    return DefWindowProcW(hwnd, msg, wparam, lparam);
}

// Zeroes the fields that are not set here, so the instance is null unless the caller fills it in.
// cbSize must hold the structure's size, or registration fails, as the bad-argument test shows.
WNDCLASSEXW class_info(LPCWSTR name, WNDPROC proc, int window_extra = 0) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = proc;
    wc.cbWndExtra = window_extra;
    wc.lpszClassName = name;
    return wc;
}

// Registers the shared class once per process, on first use and from whichever thread comes first;
// the static initializer runs a single time. Windows of the class get two LONG_PTR slots of extra
// bytes, which the window data test relies on.
void ensure_class() {
    static ATOM atom = [] {
        auto wc = class_info(kClass, logging_proc, 2 * sizeof(LONG_PTR));
        return RegisterClassExW(&wc);
    }();
    ASSERT_NE(atom, 0);
}

// Creates a message-only window by default; a null parent makes a top-level one. The result is not
// checked here because some tests expect creation to fail.
HWND make_window(Log* log, HWND parent = HWND_MESSAGE) {
    ensure_class();
    return CreateWindowExW(0, kClass, u"test", 0, 0, 0, 0, 0, parent, nullptr, nullptr, log);
}

TEST(WindowClasses, RegisterLookUpAndUnregister) {
    // An arbitrary number that serves as the identity of a module; the class is registered and
    // looked up under it.
    HINSTANCE instance = reinterpret_cast<HINSTANCE>(uintptr_t(0x1000));
    std::u16string menu = u"MainMenu";
    auto wc = class_info(u"Qarn_ClassTest", DefWindowProcW);
    wc.hInstance = instance;
    wc.lpszMenuName = menu.c_str();
    ATOM atom = RegisterClassExW(&wc);
    ASSERT_NE(atom, 0);
    menu[0] = u'X'; // the class keeps its own copy

    // Cleared first, so that the error read afterwards must come from the second registration.
    SetLastError(0);
    EXPECT_EQ(RegisterClassExW(&wc), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_CLASS_ALREADY_EXISTS));

    WNDCLASSEXW info{};
    EXPECT_EQ(GetClassInfoExW(instance, u"qarn_classtest", &info), atom); // names ignore case
    EXPECT_EQ(info.lpfnWndProc, &DefWindowProcW);
    EXPECT_EQ(info.hInstance, instance);
    EXPECT_EQ(std::u16string(info.lpszMenuName), u"MainMenu");
    EXPECT_TRUE(GetClassInfoExW(instance, MAKEINTATOM(atom), &info));

    // The class belongs to its module instance.
    EXPECT_FALSE(GetClassInfoExW(nullptr, u"Qarn_ClassTest", &info));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_CLASS_DOES_NOT_EXIST));

    // While a window of the class exists, the class cannot be unregistered. Once the window is
    // destroyed it can be, exactly once: the second attempt finds no class.
    HWND hwnd = CreateWindowExW(0, u"Qarn_ClassTest", nullptr, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                instance, nullptr);
    ASSERT_NE(hwnd, nullptr);
    EXPECT_FALSE(UnregisterClassW(u"Qarn_ClassTest", instance));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_CLASS_HAS_WINDOWS));
    EXPECT_TRUE(DestroyWindow(hwnd));
    EXPECT_TRUE(UnregisterClassW(u"Qarn_ClassTest", instance));
    EXPECT_FALSE(UnregisterClassW(u"Qarn_ClassTest", instance));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_CLASS_DOES_NOT_EXIST));
    EXPECT_FALSE(GetClassInfoExW(instance, u"Qarn_ClassTest", &info));
}

TEST(Windows, CreationAndDestructionSendTheirMessagesInOrder) {
    Log log;
    ensure_class();
    HWND hwnd =
        CreateWindowExW(0, kClass, nullptr, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, &log);
    ASSERT_NE(hwnd, nullptr);
    EXPECT_EQ(log.create_param, &log);
    EXPECT_EQ(log.messages, (std::vector<UINT>{WM_NCCREATE, WM_CREATE}));
    EXPECT_TRUE(IsWindow(hwnd));
    DWORD pid = 0;
    // The window belongs to the thread and process that created it.
    EXPECT_EQ(GetWindowThreadProcessId(hwnd, &pid), GetCurrentThreadId());
    EXPECT_EQ(pid, GetCurrentProcessId());

    // A plain top-level window and a child of it, destroyed with its parent.
    Log top_log, child_log;
    // Both windows have style 0, so top is passed as the parent without WS_CHILD. Destroying top
    // must still take the second window with it, and WM_NCDESTROY must be the last message that
    // window gets.
    HWND top = make_window(&top_log, nullptr);
    HWND child = make_window(&child_log, top);
    ASSERT_NE(top, nullptr);
    ASSERT_NE(child, nullptr);
    EXPECT_TRUE(DestroyWindow(top));
    EXPECT_FALSE(IsWindow(child));
    EXPECT_EQ(child_log.messages.back(), UINT(WM_NCDESTROY));

    // Drops the creation messages, so that the list below holds those of destruction alone.
    log.messages.clear();
    EXPECT_TRUE(DestroyWindow(hwnd));
    EXPECT_EQ(log.messages, (std::vector<UINT>{WM_DESTROY, WM_NCDESTROY}));
    EXPECT_FALSE(IsWindow(hwnd));
}

TEST(Windows, ProcedureCanRefuseCreation) {
    // A window refused at WM_NCCREATE sees neither WM_CREATE nor WM_DESTROY, just the final
    // WM_NCDESTROY. Refused at WM_CREATE, it goes through both destruction messages. The caller
    // gets a null handle either way.
    Log refuse_nc;
    refuse_nc.nccreate_result = FALSE;
    EXPECT_EQ(make_window(&refuse_nc), nullptr);
    EXPECT_EQ(refuse_nc.messages, (std::vector<UINT>{WM_NCCREATE, WM_NCDESTROY}));

    Log refuse;
    refuse.create_result = -1;
    EXPECT_EQ(make_window(&refuse), nullptr);
    EXPECT_EQ(refuse.messages,
              (std::vector<UINT>{WM_NCCREATE, WM_CREATE, WM_DESTROY, WM_NCDESTROY}));
}

// Its fixed answer shows which procedure handled a message: DefWindowProcW would return 0 for
// WM_USER.
LRESULT CALLBACK answer_7(HWND, UINT, WPARAM, LPARAM) {
    return 7;
}

// Owned popups go first, then the owner's WM_DESTROY, then its children; relations answer from
// WM_NCCREATE on.
TEST(Windows, OwnersChildrenAndDestroyOrder) {
    // Static because the procedure is a lambda that must convert to a plain function pointer and
    // so cannot capture. Statics outlive a run of the test, hence the clear() below.
    static std::vector<std::pair<HWND, UINT>> seen;
    static HWND owner_at_nccreate = nullptr;
    seen.clear();
    auto proc = [](HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) -> LRESULT {
        // Overwritten by each new window of the class. The popup is created last, so the check
        // below reads the popup's owner as seen during its own WM_NCCREATE.
        if (msg == WM_NCCREATE)
            owner_at_nccreate = GetWindow(hwnd, GW_OWNER);
        if (msg == WM_DESTROY || msg == WM_NCDESTROY)
            seen.emplace_back(hwnd, msg);
        return DefWindowProcW(hwnd, msg, wparam, lparam);
    };
    auto wc = class_info(u"VelmRelations", proc);
    RegisterClassExW(&wc);
    // For a child window the menu argument carries the control id, which GetDlgCtrlID and
    // GetDlgItem use later.
    auto make = [](DWORD style, HWND parent, int id = 0) {
        return CreateWindowExW(0, u"VelmRelations", u"", style, 0, 0, 0, 0, parent,
                               reinterpret_cast<HMENU>(INT_PTR(id)), nullptr, nullptr);
    };
    HWND top = make(WS_OVERLAPPEDWINDOW, nullptr);
    HWND child = make(WS_CHILD, top, 7);
    HWND grandchild = make(WS_CHILD, child, 8);
    HWND popup = make(WS_POPUP, grandchild); // owned by the top-level window of its parent
    EXPECT_EQ(owner_at_nccreate, top);

    // GetParent gives the parent of a child window but the owner of a popup. Ownership is not
    // parenthood, though: IsChild does not count the popup as a child of top.
    EXPECT_EQ(GetParent(child), top);
    EXPECT_EQ(GetParent(popup), top);
    EXPECT_EQ(GetWindow(popup, GW_OWNER), top);
    EXPECT_EQ(GetWindow(child, GW_OWNER), nullptr);
    EXPECT_EQ(GetWindow(top, GW_CHILD), child);
    EXPECT_EQ(GetAncestor(grandchild, GA_ROOT), top);
    EXPECT_TRUE(IsChild(top, grandchild));
    EXPECT_FALSE(IsChild(top, popup));
    EXPECT_EQ(GetDlgCtrlID(child), 7);
    EXPECT_EQ(GetDlgItem(top, 7), child);
    EXPECT_EQ(GetDlgItem(top, 8), nullptr); // only direct children
    EXPECT_EQ(GetLastError(), DWORD(ERROR_CONTROL_ID_NOT_FOUND));

    EXPECT_TRUE(DestroyWindow(top));
    using Seen = std::vector<std::pair<HWND, UINT>>;
    // WM_DESTROY travels from the parent down and WM_NCDESTROY comes back from the innermost
    // window up, so a parent outlasts its children. The popup has received both messages before
    // top receives its first.
    EXPECT_EQ(seen, (Seen{{popup, WM_DESTROY},
                          {popup, WM_NCDESTROY},
                          {top, WM_DESTROY},
                          {child, WM_DESTROY},
                          {grandchild, WM_DESTROY},
                          {grandchild, WM_NCDESTROY},
                          {child, WM_NCDESTROY},
                          {top, WM_NCDESTROY}}));
    UnregisterClassW(u"VelmRelations", nullptr);
}

TEST(Windows, TextIsKeptByTheDefaultProcedureAndComesBackTerminated) {
    Log log;
    ensure_class();
    HWND hwnd =
        CreateWindowExW(0, kClass, u"first", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, &log);
    // Filled with x so that a missing terminator would show. Four units hold three characters and
    // the NUL, so "first" comes back as "fir" with a result of 3.
    WCHAR buffer[4] = {u'x', u'x', u'x', u'x'};
    EXPECT_EQ(GetWindowTextLengthW(hwnd), 5);
    EXPECT_EQ(GetWindowTextW(hwnd, buffer, 4), 3);
    EXPECT_EQ(std::u16string(buffer), u"fir");
    EXPECT_TRUE(SetWindowTextW(hwnd, u"ab"));
    EXPECT_EQ(GetWindowTextW(hwnd, buffer, 4), 2);
    EXPECT_EQ(std::u16string(buffer), u"ab");
    EXPECT_TRUE(SetWindowTextW(hwnd, nullptr));
    EXPECT_EQ(GetWindowTextLengthW(hwnd), 0);
    DestroyWindow(hwnd);
    // On a destroyed window the call fails, yet it must still empty the buffer, which held "ab"
    // until now.
    EXPECT_EQ(GetWindowTextW(hwnd, buffer, 4), 0);
    EXPECT_EQ(buffer[0], 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_WINDOW_HANDLE));
}

TEST(Windows, WindowDataAndSubclassing) {
    Log log;
    HWND hwnd = make_window(&log);
    ASSERT_NE(hwnd, nullptr);

    // Replaces the window's procedure and gets the previous one back, which has to be the one from
    // the class.
    auto old = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&answer_7)));
    EXPECT_EQ(old, &logging_proc);
    EXPECT_EQ(SendMessageW(hwnd, WM_USER, 0, 0), 7);
    log.messages.clear();
    // Calls the old procedure directly while answer_7 is still installed, so the message appears
    // in the Log.
    CallWindowProcW(old, hwnd, WM_USER + 1, 0, 0);
    EXPECT_EQ(log.messages, (std::vector<UINT>{WM_USER + 1}));
    SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(old));

    // Extra bytes of the class, zero at first, addressable up to their end.
    EXPECT_EQ(GetWindowLongPtrW(hwnd, sizeof(LONG_PTR)), 0);
    // Setting returns the previous contents, here the initial zero of the second slot.
    EXPECT_EQ(SetWindowLongPtrW(hwnd, sizeof(LONG_PTR), 99), 0);
    EXPECT_EQ(GetWindowLongPtrW(hwnd, sizeof(LONG_PTR)), 99);
    SetLastError(0);
    // With 8-byte slots the extra area is bytes 0 to 15. Offset 15 starts inside it, but the 8
    // bytes read from there would run past the end. Since 0 is also a valid content, the last
    // error has to tell the two apart.
    EXPECT_EQ(GetWindowLongPtrW(hwnd, 2 * sizeof(LONG_PTR) - 1), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_INDEX));
    EXPECT_TRUE(DestroyWindow(hwnd));
}

TEST(Windows, OnlyTheOwningThreadDestroysAndThreadEndTakesItsWindows) {
    Log log;
    HWND hwnd = make_window(&log);
    // launch::async forces a separate thread, and get() waits for it before the window is checked
    // again. The last error is read inside the lambda because it belongs to the calling thread.
    std::async(std::launch::async, [&] {
        EXPECT_FALSE(DestroyWindow(hwnd));
        EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    }).get();
    EXPECT_TRUE(IsWindow(hwnd));
    EXPECT_TRUE(DestroyWindow(hwnd));

    // Declared outside the thread because the window still writes to its Log while the ending
    // thread tears it down.
    Log other_log;
    HWND orphan = nullptr;
    DWORD thread_id = 0;
    std::thread([&] {
        orphan = make_window(&other_log);
        thread_id = GetCurrentThreadId();
    }).join();
    // Proves that the window was created, so that the failing IsWindow below means it has gone
    // away with its thread.
    ASSERT_NE(orphan, nullptr);
    EXPECT_FALSE(IsWindow(orphan));
    EXPECT_FALSE(PostMessageW(orphan, WM_USER, 0, 0));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_WINDOW_HANDLE));
    EXPECT_FALSE(PostThreadMessageW(thread_id, WM_USER, 0, 0));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_THREAD_ID));
}

// One call that must fail. The calls report failure in different ways, as FALSE, 0, null or -1, so
// fails turns that into a bool; error is the last error expected afterwards.
struct BadCall {
    const char* what;
    std::function<bool()> fails; // true when the call reported failure
    DWORD error;
};

// Clears the last error before a call, so a code left by the previous case cannot pass for this
// one's. An expected error of 0 means that the call must leave it alone.
void expect_failures(const std::vector<BadCall>& cases) {
    for (const auto& c : cases) {
        SetLastError(0);
        EXPECT_TRUE(c.fails()) << c.what;
        EXPECT_EQ(GetLastError(), c.error) << c.what;
    }
}

TEST(Windows, BadWindowHandlesFailHarmlessly) {
    Log log;
    HWND destroyed = make_window(&log);
    DestroyWindow(destroyed);
    // Tries two kinds of bad handle: one that was real and has been destroyed, and a made-up
    // value. Both have to give the same errors.
    for (HWND bad : {destroyed, reinterpret_cast<HWND>(uintptr_t(0x7ff0))}) {
        // Names the bad window for DispatchMessageW, and also serves as the buffer for GetMessageW
        // and PeekMessageW. The lambdas hold it by reference, and they run before this loop body
        // ends.
        MSG msg{bad, WM_USER, 0, 0, 0, {}};
        DWORD_PTR result = 0;
        expect_failures({
            {"DestroyWindow", [&] { return !DestroyWindow(bad); }, ERROR_INVALID_WINDOW_HANDLE},
            {"GetWindowLongPtrW", [&] { return GetWindowLongPtrW(bad, GWLP_USERDATA) == 0; },
             ERROR_INVALID_WINDOW_HANDLE},
            {"SetWindowLongPtrW", [&] { return SetWindowLongPtrW(bad, GWLP_USERDATA, 1) == 0; },
             ERROR_INVALID_WINDOW_HANDLE},
            {"GetWindowThreadProcessId",
             [&] { return GetWindowThreadProcessId(bad, nullptr) == 0; },
             ERROR_INVALID_WINDOW_HANDLE},
            {"PostMessageW", [&] { return !PostMessageW(bad, WM_USER, 0, 0); },
             ERROR_INVALID_WINDOW_HANDLE},
            {"SendMessageW", [&] { return SendMessageW(bad, WM_USER, 0, 0) == 0; },
             ERROR_INVALID_WINDOW_HANDLE},
            {"SendMessageTimeoutW",
             [&] { return !SendMessageTimeoutW(bad, WM_USER, 0, 0, 0, 100, &result); },
             ERROR_INVALID_WINDOW_HANDLE},
            {"SetTimer", [&] { return SetTimer(bad, 1, 10, nullptr) == 0; },
             ERROR_INVALID_WINDOW_HANDLE},
            {"KillTimer", [&] { return !KillTimer(bad, 1); }, ERROR_INVALID_WINDOW_HANDLE},
            {"GetMessageW", [&] { return GetMessageW(&msg, bad, 0, 0) == -1; },
             ERROR_INVALID_WINDOW_HANDLE},
            {"PeekMessageW", [&] { return !PeekMessageW(&msg, bad, 0, 0, PM_REMOVE); },
             ERROR_INVALID_WINDOW_HANDLE},
            {"DispatchMessageW", [&] { return DispatchMessageW(&msg) == 0; },
             ERROR_INVALID_WINDOW_HANDLE},
            {"IsWindow", [&] { return !IsWindow(bad); }, 0},
        });
    }
}

TEST(Windows, BadArgumentsFailWithTheWindowsError) {
    Log log;
    HWND hwnd = make_window(&log);
    // Three class descriptions, each broken in a single field, so that a failure points to that
    // field.
    auto no_name = class_info(nullptr, DefWindowProcW);
    auto no_proc = class_info(u"VelmNoProc", nullptr);
    auto bad_size = class_info(u"VelmBadSize", DefWindowProcW);
    bad_size.cbSize = 12;
    // The window here is valid, so the errors must come from the other arguments. KillTimer, for
    // instance, reports a bad parameter for an unknown timer id, where a bad window gives
    // ERROR_INVALID_WINDOW_HANDLE.
    expect_failures({
        {"RegisterClassExW(NULL)", [] { return RegisterClassExW(nullptr) == 0; },
         ERROR_INVALID_PARAMETER},
        {"RegisterClassExW no name", [&] { return RegisterClassExW(&no_name) == 0; },
         ERROR_INVALID_PARAMETER},
        {"RegisterClassExW no procedure", [&] { return RegisterClassExW(&no_proc) == 0; },
         ERROR_INVALID_PARAMETER},
        {"RegisterClassExW bad size", [&] { return RegisterClassExW(&bad_size) == 0; },
         ERROR_INVALID_PARAMETER},
        {"GetClassInfoExW(NULL)", [] { return !GetClassInfoExW(nullptr, kClass, nullptr); },
         ERROR_INVALID_PARAMETER},
        {"CreateWindowExW unknown class",
         [] {
             return !CreateWindowExW(0, u"VelmNoSuchClass", nullptr, 0, 0, 0, 0, 0, HWND_MESSAGE,
                                     nullptr, nullptr, nullptr);
         },
         ERROR_CANNOT_FIND_WND_CLASS},
        {"CreateWindowExW no class",
         [] {
             return !CreateWindowExW(0, nullptr, nullptr, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                     nullptr, nullptr);
         },
         ERROR_CANNOT_FIND_WND_CLASS},
        {"CreateWindowExW bad parent",
         [] { return !make_window(nullptr, reinterpret_cast<HWND>(uintptr_t(0x7ff0))); },
         ERROR_INVALID_WINDOW_HANDLE},
        {"SetWindowLongPtrW NULL procedure",
         [&] { return SetWindowLongPtrW(hwnd, GWLP_WNDPROC, 0) == 0; }, ERROR_INVALID_PARAMETER},
        {"GetWindowLongPtrW bad index", [&] { return GetWindowLongPtrW(hwnd, -1000) == 0; },
         ERROR_INVALID_INDEX},
        {"GetMessageW(NULL)", [] { return GetMessageW(nullptr, nullptr, 0, 0) == -1; },
         ERROR_INVALID_PARAMETER},
        {"PeekMessageW(NULL)", [] { return !PeekMessageW(nullptr, nullptr, 0, 0, PM_REMOVE); },
         ERROR_INVALID_PARAMETER},
        {"DispatchMessageW(NULL)", [] { return DispatchMessageW(nullptr) == 0; },
         ERROR_INVALID_PARAMETER},
        {"KillTimer unknown id", [&] { return !KillTimer(hwnd, 12345); }, ERROR_INVALID_PARAMETER},
        {"PostThreadMessageW unknown thread",
         [] { return !PostThreadMessageW(0xFFFFFFF0u, WM_USER, 0, 0); }, ERROR_INVALID_THREAD_ID},
    });
    EXPECT_TRUE(IsWindow(hwnd)); // the window survived every bad call
    EXPECT_TRUE(DestroyWindow(hwnd));
}

} // namespace
