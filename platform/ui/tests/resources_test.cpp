// Resources: velmrc's statements and errors, and the calls that find and load what it compiled
// into this test program (resources/test.rc).
#include "gui_fixture.h"

#include "afxres.h"
#include "compile.h"
#include "resources/resource.h"
#include "tokens.h"
#include "velm/ui/surface.h"

#include <QTest>
#include <QWidget>

#include <cstring>

namespace velm::ui::testing {
namespace {

// A null pointer gives an empty string, so a lookup that found nothing shows up as a failed
// comparison. Other input must be null-terminated.
std::u16string text_of(const WCHAR* s) {
    return s ? std::u16string(s) : std::u16string();
}

// Takes the type before the name, the reverse of FindResourceW. A resource that is not found gives
// an empty vector.
std::vector<uint8_t> bytes_of(LPCWSTR type, LPCWSTR name) {
    HRSRC found = FindResourceW(nullptr, name, type);
    if (!found)
        return {};
    // The locked bytes belong to the module and need no release. The return copies them, with the
    // length from SizeofResource because the data carries no end mark.
    auto* data = static_cast<const uint8_t*>(LockResource(LoadResource(nullptr, found)));
    return {data, data + SizeofResource(nullptr, found)};
}

// --- velmrc ---

struct BadScript {
    const char* text;
    const char* error; // what the message holds after "t.rc:"
};

TEST(Velmrc, FaultsNameTheirFileAndLine) {
    const BadScript cases[] = {
        {"1 DIALOGEX 0, 0, 10, 10\nBEGIN\n  FROB 1, 2\nEND", "t.rc:3: control statement expected"},
        {"1 MENU\nBEGIN\n  MENUITEM \"x\" 5\nEND", "t.rc:3: ',' expected"},
        {"STRINGTABLE\nBEGIN\n  1 \"a\"\n  1 \"b\"\nEND", "t.rc:4: duplicate string id 1"},
        {"1 TOOLBAR 16, 15\nBEGIN\n  BUTTON ID_NOPE\nEND",
         "t.rc:3: undefined identifier 'ID_NOPE'"},
        {"\n#include \"missing.h\"", "t.rc:2: cannot open include file 'missing.h'"},
        {"#if 1\n1 RCDATA { 1 }", "t.rc:1: #if without #endif"},
        {"#endif", "t.rc:1: #endif without #if"},
        {"\n\n1 BITMAP \"nowhere.png\"", "t.rc:3: cannot open file 'nowhere.png'"},
        {"STRINGTABLE\nBEGIN\n 1 \"open\nEND", "t.rc:3: unterminated string"},
        {"1 ACCELERATORS\nBEGIN\n  \"^C\", 5, VIRTKEY\nEND", "t.rc:3: ^ keys are ASCII"},
        {"1 ACCELERATORS\nBEGIN\n  \"ab\", 5\nEND", "t.rc:3: accelerator key must be one"},
        {"1 RCDATA { 1 }\n1 RCDATA { 2 }", "t.rc:2: duplicate resource"},
        {"1 RCDATA { 0x }", "t.rc:1: bad number"},
        {"#define X (1\n1 RCDATA { X }", "t.rc:1: unexpected end of input"},
        {"1 DIALOGEX 0, 0, 10\nBEGIN\nEND", "t.rc:2: ',' expected"},
        {"#error stop here", "t.rc:1: #error stop here"},
        {"1 DIALOGEX 0, 0, 9, 9\nSTYLE 1 |\nBEGIN\nEND", "t.rc:3: undefined identifier 'BEGIN'"},
    };
    for (const auto& c : cases) {
        try {
            // This must throw. If it returns, ADD_FAILURE records the case and the loop goes on
            // with the others.
            rc::compile_text(c.text, "t.rc", {});
            ADD_FAILURE() << "no error for: " << c.text;
        } catch (const rc::Error& e) {
            // Compares only the start of the message, file and line included, so an expected text
            // may stop early, as "t.rc:3: accelerator key must be one" does.
            EXPECT_TRUE(std::string(e.what()).starts_with(c.error))
                << c.text << "\n gave: " << e.what();
        }
    }
}

TEST(Velmrc, PreprocessorKeepsOnlyActiveTextAndEvaluatesIds) {
    // NEXT is 0x100 + 2 = 258, which the #if tests and the first resource then uses as its id. The
    // comment after the macro must not become part of its value.
    auto compiled = rc::compile_text("#define BASE 0x100\n"
                                     "#define NEXT (BASE + 2) // comment\n"
                                     "#ifdef BASE\n"
                                     "#if defined(NEXT) && NEXT == 258\n"
                                     "NEXT RCDATA { 1, 2L, \"ab\", L\"c\" }\n"
                                     "#else\n"
                                     "#error wrong branch\n"
                                     "#endif\n"
                                     "#endif\n"
                                     "/* a\n 5 RCDATA { 9 }\n */\n"
                                     "named RCDATA { -1 | 0x10 & ~1 }\n",
                                     "t.rc", {});
    // Only two remain: the #else branch with its #error is skipped, and the RCDATA inside the
    // block comment never becomes a resource.
    ASSERT_EQ(compiled.resources.size(), 2u);
    const auto& r = compiled.resources[0];
    EXPECT_EQ(r.name.ordinal, 258);
    EXPECT_EQ(r.type.ordinal, rc::kRcData);
    // A plain number takes two bytes, low byte first, and 2L takes four. "ab" is one byte per
    // character and L"c" two, neither with a terminator.
    EXPECT_EQ(r.data, (std::vector<uint8_t>{1, 0, 2, 0, 0, 0, 'a', 'b', 'c', 0}));
    // A name that is not a number is stored in upper case.
    EXPECT_EQ(compiled.resources[1].name.text, u"NAMED");
    // & binds tighter than |: 0x10 & ~1 is 0x10, and -1 | 0x10 is still -1, giving FF FF. Working
    // from left to right would give -2, or FE FF.
    EXPECT_EQ(compiled.resources[1].data, (std::vector<uint8_t>{0xFF, 0xFF}));
}

// --- loading ---

TEST(Resources, FindResourceByIdNameAndModule) {
    EXPECT_NE(FindResourceW(nullptr, MAKEINTRESOURCEW(IDD_SETTINGS), RT_DIALOG), nullptr);
    // The string "#102" stands for the integer id 102, and a null module means the program itself,
    // so both calls must find the same resource.
    EXPECT_EQ(FindResourceW(GetModuleHandleW(nullptr), u"#102", RT_DIALOG),
              FindResourceW(nullptr, MAKEINTRESOURCEW(IDD_SETTINGS), RT_DIALOG));

    struct Miss {
        HMODULE module;
        LPCWSTR name;
        LPCWSTR type;
        DWORD error;
    };
    // Any address inside a module identifies it, so the address of FindResourceW yields the
    // library that holds it. The reference count is left unchanged, so there is nothing to free.
    HMODULE library = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                           GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&FindResourceW), &library);
    // The last miss below needs a module other than the program, which does hold IDD_SETTINGS.
    ASSERT_NE(library, GetModuleHandleW(nullptr));
    // Each case stops at a different stage and has its own code: the type exists without this
    // name, the type does not exist, or the module has no resource data.
    const Miss misses[] = {
        {nullptr, MAKEINTRESOURCEW(999), RT_DIALOG, ERROR_RESOURCE_NAME_NOT_FOUND},
        {nullptr, MAKEINTRESOURCEW(IDD_SETTINGS), RT_CURSOR, ERROR_RESOURCE_TYPE_NOT_FOUND},
        {library, MAKEINTRESOURCEW(IDD_SETTINGS), RT_DIALOG, ERROR_RESOURCE_DATA_NOT_FOUND},
    };
    for (const auto& m : misses) {
        // Clears the code left by the previous case, so that it cannot pass for this one.
        SetLastError(0);
        EXPECT_EQ(FindResourceW(m.module, m.name, m.type), nullptr);
        EXPECT_EQ(GetLastError(), m.error);
    }
}

TEST(Resources, ToolbarAndDialogInitDataKeepTheirLayout) {
    // Splits a word into two bytes, low byte first: 0x0102 becomes 02 01.
    auto word = [](uint16_t w) { return std::vector<uint8_t>{uint8_t(w), uint8_t(w >> 8)}; };
    std::vector<uint8_t> toolbar;
    // The words are version 1, button width 16, height 15 and the count 3, then one id for each
    // entry, with 0 for a separator.
    for (uint16_t w : {1, 16, 15, 3, ID_ZOOM_IN, 0, ID_APP_ABOUT})
        for (auto b : word(w))
            toolbar.push_back(b);
    EXPECT_EQ(bytes_of(RT_TOOLBAR, MAKEINTRESOURCEW(IDR_MAIN)), toolbar);
    // One entry: control 0x03EA, which is 1002 or IDC_OUTPUT, message 0x0403, a 32-bit length of
    // 5, then "File" with its null. The last two zero bytes are the control id 0 that ends the
    // list.
    std::vector<uint8_t> init = {0xEA, 0x03, 0x03, 0x04, 5, 0, 0, 0, 'F', 'i', 'l', 'e', 0, 0, 0};
    EXPECT_EQ(bytes_of(RT_DLGINIT, MAKEINTRESOURCEW(IDD_SETTINGS)), init);
}

TEST(Resources, LoadStringCopiesTruncatesOrPoints) {
    WCHAR buffer[32];
    struct Case {
        UINT id;
        int size;
        int length;
        std::u16string text;
    };
    // The size counts the terminator, so a buffer of 4 holds "Vel" and the call returns 3. An id
    // without a string returns 0 and leaves an empty string.
    const Case cases[] = {
        {IDS_TITLE, 32, 7, u"Velmora"},
        {IDS_TITLE, 4, 3, u"Vel"},
        {AFX_IDS_IDLEMESSAGE, 32, 11, u"Ready \"now\""},
        {IDS_EMPTY_NEIGHBOUR + 1, 32, 8, u"Tab\there"},
        {IDS_EMPTY_NEIGHBOUR, 32, 0, u""}, // a gap in a present block
        {999, 32, 0, u""},
    };
    for (const auto& c : cases) {
        // Leaves no null in the buffer, so the terminator that text_of stops at has to come from
        // LoadStringW.
        std::fill(std::begin(buffer), std::end(buffer), u'#');
        EXPECT_EQ(LoadStringW(nullptr, c.id, buffer, c.size), c.length) << c.id;
        EXPECT_EQ(text_of(buffer), c.text) << c.id;
    }
    // With size 0 the call copies nothing. It stores a pointer to the resource's own text, which
    // need not be null-terminated, so the string is built from the returned length of 7.
    const WCHAR* direct = nullptr;
    EXPECT_EQ(LoadStringW(nullptr, IDS_TITLE, reinterpret_cast<LPWSTR>(&direct), 0), 7);
    EXPECT_EQ(std::u16string(direct, 7), u"Velmora");
}

TEST(Resources, VersionInfoOfTheProgramFile) {
    WCHAR path[4096];
    ASSERT_GT(GetModuleFileNameW(nullptr, path, 4096), 0u);
    // Starts at 1 so that the check for 0 proves that the call wrote to it.
    DWORD handle = 1;
    DWORD size = GetFileVersionInfoSizeW(path, &handle);
    ASSERT_GT(size, 0u);
    EXPECT_EQ(handle, 0u);
    std::vector<uint8_t> block(size);
    ASSERT_TRUE(GetFileVersionInfoW(path, 0, size, block.data()));

    // VerQueryValueW returns pointers into block, so block must stay alive and unresized while
    // fixed, name and translation are in use.
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(block.data(), u"\\", reinterpret_cast<void**>(&fixed), &length));
    ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    EXPECT_EQ(fixed->dwFileVersionMS, 0x00010002u);
    EXPECT_EQ(fixed->dwFileVersionLS, 0x00030004u);
    EXPECT_EQ(fixed->dwProductVersionMS, 0x00050006u);
    EXPECT_EQ(fixed->dwProductVersionLS, 0x00070008u);
    EXPECT_EQ(fixed->dwFileOS, DWORD(VOS_NT_WINDOWS32));

    WCHAR* name = nullptr;
    // The table name is the language and code page in hexadecimal: 0409 and 04B0, which is 1200.
    // The Translation value below holds the same pair.
    ASSERT_TRUE(VerQueryValueW(block.data(), u"\\StringFileInfo\\040904B0\\ProductName",
                               reinterpret_cast<void**>(&name), &length));
    EXPECT_EQ(text_of(name), u"Velmora");
    // For a string the length counts characters with the terminator, 7 + 1. For Translation it
    // counts bytes, two words making 4.
    EXPECT_EQ(length, 8u);
    WORD* translation = nullptr;
    ASSERT_TRUE(VerQueryValueW(block.data(), u"\\VarFileInfo\\Translation",
                               reinterpret_cast<void**>(&translation), &length));
    ASSERT_EQ(length, 4u);
    EXPECT_EQ(translation[0], 0x409);
    EXPECT_EQ(translation[1], 1200);
    EXPECT_FALSE(VerQueryValueW(block.data(), u"\\StringFileInfo\\040904B0\\Missing",
                                reinterpret_cast<void**>(&name), &length));

    EXPECT_EQ(GetFileVersionInfoSizeW(u"/nonexistent/file", nullptr), 0u);
}

TEST(Resources, MenuTemplateBecomesMenuTree) {
    HMENU menu = LoadMenuW(nullptr, MAKEINTRESOURCEW(IDR_MAIN));
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(GetMenuItemCount(menu), 2);
    WCHAR text[64];
    GetMenuStringW(menu, 1, text, 64, MF_BYPOSITION);
    EXPECT_EQ(text_of(text), u"&View");
    // The handle still belongs to menu and must not be destroyed separately. It is kept to show
    // that it dies with its parent.
    HMENU view = GetSubMenu(menu, 1);
    ASSERT_EQ(GetMenuItemCount(view), 3);
    EXPECT_EQ(GetMenuItemID(view, 0), UINT(ID_VIEW_GRID));
    EXPECT_EQ(GetMenuItemID(GetSubMenu(menu, 0), 0), UINT(ID_APP_EXIT));
    // MF_BYCOMMAND also searches the pop-ups, so the top menu finds an item that sits inside View.
    // MF_BYPOSITION looks only at the menu it is given.
    GetMenuStringW(menu, ID_VIEW_GRID, text, 64, MF_BYCOMMAND);
    EXPECT_EQ(text_of(text), u"&Grid\tCtrl+G");
    EXPECT_EQ(GetMenuState(menu, ID_VIEW_GRID, MF_BYCOMMAND), UINT(MF_CHECKED));
    EXPECT_EQ(GetMenuState(view, 1, MF_BYPOSITION), UINT(MF_SEPARATOR));
    EXPECT_EQ(GetMenuState(menu, ID_ZOOM_IN, MF_BYCOMMAND), UINT(MF_GRAYED));
    EXPECT_EQ(GetMenuState(menu, 1, MF_BYPOSITION) >> 8, 3u); // a pop-up's count
    // CheckMenuItem and EnableMenuItem return the state before the change, so these checks depend
    // on the template's states still being in place. An unknown command gives -1.
    EXPECT_EQ(CheckMenuItem(menu, ID_VIEW_GRID, MF_UNCHECKED), DWORD(MF_CHECKED));
    EXPECT_EQ(EnableMenuItem(menu, ID_ZOOM_IN, MF_ENABLED), MF_GRAYED);
    EXPECT_EQ(GetMenuState(menu, ID_ZOOM_IN, MF_BYCOMMAND), 0u);
    EXPECT_EQ(CheckMenuItem(menu, 4242, MF_CHECKED), DWORD(-1));
    EXPECT_TRUE(DestroyMenu(menu));
    EXPECT_FALSE(IsMenu(view)); // pop-ups go with their menu
    EXPECT_EQ(LoadMenuW(nullptr, MAKEINTRESOURCEW(999)), nullptr);
}

TEST(Resources, BitmapAndIconKeepTheirPixels) {
    HBITMAP bitmap = LoadBitmapW(nullptr, MAKEINTRESOURCEW(IDB_PIXELS));
    ASSERT_NE(bitmap, nullptr);
    // Read back through a top-down DIB section.
    HDC source = CreateCompatibleDC(nullptr);
    HDC target = CreateCompatibleDC(nullptr);
    BITMAPINFO info{};
    // The negative height puts the top row first. At 32 bits a row of 3 pixels has no padding, so
    // pixels[3] is the first pixel of the second row.
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), 3, -2, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    // The memory belongs to readback, so it may be read only until that bitmap is deleted.
    void* bits = nullptr;
    HBITMAP readback = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    SelectObject(source, bitmap);
    SelectObject(target, readback);
    ASSERT_TRUE(BitBlt(target, 0, 0, 3, 2, source, 0, 0, SRCCOPY));
    auto* pixels = static_cast<const uint32_t*>(bits);
    const uint32_t expected[] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x000000};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(pixels[i] & 0xFFFFFF, expected[i]) << i;
    // The device contexts go first, because a bitmap should not be deleted while it is still
    // selected into one.
    DeleteDC(source);
    DeleteDC(target);
    DeleteObject(readback);
    DeleteObject(bitmap);

    HICON icon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDI_APP));
    ASSERT_NE(icon, nullptr);
    EXPECT_TRUE(DestroyIcon(icon));
    // A second destroy must fail, which shows that the handle stopped being valid after the first.
    EXPECT_FALSE(DestroyIcon(icon));
    EXPECT_NE(LoadCursorW(nullptr, IDC_ARROW), nullptr);
    // System cursors are shared: loading one again returns the same handle, and the caller does
    // not destroy it.
    EXPECT_EQ(LoadCursorW(nullptr, IDC_ARROW), LoadCursorW(nullptr, IDC_ARROW));
}

class Accelerators : public GuiTest {};

TEST_F(Accelerators, KeysWithTheirModifiersBecomeCommands) {
    HWND frame = make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, {0, 0, 200, 100});
    HACCEL table = LoadAcceleratorsW(nullptr, MAKEINTRESOURCEW(IDR_MAIN));
    ASSERT_NE(table, nullptr);
    ACCEL entries[8];
    ASSERT_EQ(CopyAcceleratorTableW(table, entries, 8), 4);
    // The modifiers are part of the entry, so G alone must not match it. Entry 3 has no FVIRTKEY
    // and so matches the character 'a' instead of a key code.
    EXPECT_EQ(entries[0].fVirt, FVIRTKEY | FCONTROL | FNOINVERT);
    EXPECT_EQ(entries[0].key, 'G');
    EXPECT_EQ(entries[3].fVirt, 0);
    EXPECT_EQ(entries[3].key, 'a');
    // Offers each message to the table. The lambda refers to the local frame and table, so it is
    // removed below before the table is destroyed.
    gui->pre_translate = [&](MSG& msg) { return TranslateAcceleratorW(frame, table, &msg) != 0; };
    take({});

    QWidget* widget = widget_of(frame);
    QTest::keyClick(widget, Qt::Key_G, Qt::ControlModifier);
    QTest::keyClick(widget, Qt::Key_G); // no Control: no command
    QTest::keyClick(widget, Qt::Key_F1);
    QTest::keyClick(widget, Qt::Key_F1, Qt::ShiftModifier); // extra Shift: no command
    QTest::keyClick(widget, Qt::Key_A);                     // 'a' as a character
    QTest::keyClick(widget, Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier);
    QTest::keyClick(widget, Qt::Key_Plus, Qt::ControlModifier); // the main keyboard's plus
    std::vector<WPARAM> commands;
    for (const auto& s : take({WM_COMMAND}))
        commands.push_back(s.wparam);
    // Seven clicks leave four commands, in click order: G without Control, F1 with Shift and one
    // of the two pluses send none. The high word 1 marks a command that came from an accelerator.
    EXPECT_EQ(commands, (std::vector<WPARAM>{MAKEWPARAM(ID_VIEW_GRID, 1), MAKEWPARAM(ID_HELP, 1),
                                             MAKEWPARAM(ID_CHAR_A, 1), MAKEWPARAM(ID_ZOOM_IN, 1)}));
    gui->pre_translate = nullptr;
    EXPECT_TRUE(DestroyAcceleratorTable(table));
    EXPECT_FALSE(DestroyAcceleratorTable(table));
}

} // namespace
} // namespace velm::ui::testing
