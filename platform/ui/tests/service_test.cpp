// The dialog service: message boxes, file dialogs and the folder browser reach the recording
// fake on the GUI thread, whichever thread asks, with the owner disabled meanwhile.
#include "gui_fixture.h"

#include "../src/service/property_frame_window.h"
#include "velm/ui/dialog_service.h"
#include "velm/ui/modal_hook.h"

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace velm::ui::testing {
namespace {

// Also notes whether the owner could take input while its box was up.
struct OwnerCheckingService : RecordingDialogService {
    int message_box(const MessageBoxRequest& request) override {
        // Noted before the base class answers, while the box counts as open. A box without an
        // owner is recorded as true.
        owner_enabled.push_back(!request.owner || IsWindowEnabled(request.owner));
        return RecordingDialogService::message_box(request);
    }
    std::vector<bool> owner_enabled;
};

class Service : public GuiTest {
protected:
    void SetUp() override {
        // The base fixture is set up first and torn down last, so the window, the service and the
        // directory exist only while it is ready.
        GuiTest::SetUp();
        set_dialog_service(fake);
        owner = make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, {0, 0, 300, 200});
        char pattern[] = "/tmp/velm-service-XXXXXX";
        // mkdtemp replaces the X characters in place with a unique ending, so pattern has to be a
        // writable array and is copied into dir only afterwards.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override {
        // Uninstalls the fake, so that later tests do not reach this one's recordings.
        set_dialog_service(nullptr);
        std::filesystem::remove_all(dir);
        GuiTest::TearDown();
    }

    std::u16string in_dir(const char* name) { return (dir / name).u16string(); }

    // Shared with the dialog service, while the test keeps its own reference to script answers and
    // read the recordings.
    std::shared_ptr<OwnerCheckingService> fake = std::make_shared<OwnerCheckingService>();
    HWND owner{};
    std::filesystem::path dir;
};

TEST_F(Service, MessageBoxAnswersWithItsFirstButtonOrTheScriptedOne) {
    struct Case {
        UINT type;
        // Without a scripted value the fake answers with the first button of the type, such as
        // IDYES for MB_YESNO.
        std::optional<int> scripted;
        int answer;
    };
    const Case cases[] = {
        {MB_OK | MB_ICONERROR, std::nullopt, IDOK},
        {MB_YESNO, std::nullopt, IDYES},
        {MB_YESNOCANCEL, IDCANCEL, IDCANCEL},
        {MB_RETRYCANCEL, std::nullopt, IDRETRY},
    };
    for (const auto& c : cases) {
        // Answers are queued only for the cases that have one, since an unused answer would go to
        // a later box.
        if (c.scripted)
            fake->message_box_answers.push_back(*c.scripted);
        EXPECT_EQ(MessageBoxW(owner, u"Velmora card not found!!!", u"ERROR", c.type), c.answer);
    }
    ASSERT_EQ(fake->message_boxes.size(), 4u);
    EXPECT_EQ(fake->message_boxes[0].text, u"Velmora card not found!!!");
    EXPECT_EQ(fake->message_boxes[0].caption, u"ERROR");
    EXPECT_EQ(fake->message_boxes[0].type, UINT(MB_OK | MB_ICONERROR));
    EXPECT_EQ(fake->message_boxes[0].owner, owner);
    EXPECT_EQ(MessageBoxW(nullptr, u"x", nullptr, MB_OK), IDOK);
    // A null caption is replaced by "Error" before the request reaches the service.
    EXPECT_EQ(fake->message_boxes.back().caption, u"Error");
    // The owner was disabled for the four boxes that had one. The fifth had none, which is
    // recorded as true.
    EXPECT_EQ(fake->owner_enabled, (std::vector<bool>{false, false, false, false, true}));
    EXPECT_TRUE(IsWindowEnabled(owner));
}

TEST_F(Service, WorkerMessageBoxIsShownByTheGuiThreadWhileItWaits) {
    // Both are written by the worker and read on this thread, hence the atomics.
    std::atomic<int> answer{0};
    std::atomic<bool> done{false};
    fake->message_box_answers.push_back(IDNO);
    std::thread worker([&] {
        answer = MessageBoxW(owner, u"from a worker", u"Worker", MB_YESNO);
        // Set after answer and before the post, so when the message wakes the loop its condition
        // already holds.
        done = true;
        PostMessageW(owner, WM_NULL, 0, 0); // wakes the loop below
    });
    // The loop has to run before the join. The worker waits for this thread to show the box, so
    // joining first would leave each waiting for the other.
    run_modal_loop([&] { return done.load(); });
    worker.join();
    EXPECT_EQ(answer, IDNO);
    ASSERT_EQ(fake->on_gui_thread.size(), 1u);
    EXPECT_TRUE(fake->on_gui_thread[0]);
    EXPECT_TRUE(IsWindowEnabled(owner));
}

TEST_F(Service, FileDialogsTakeFiltersAddTheExtensionAndAskBeforeReplacing) {
    // The temporary stream closes at the end of the statement, so the file exists before the
    // dialog is asked for.
    std::ofstream(dir / "taken.lut") << "x";
    WCHAR file[260] = u"start.lut";
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof(ofn);
    ofn.hwndOwner = owner;
    // Pairs of name and pattern, each ended by a null. The literal's own terminator adds the
    // second null that ends the list.
    ofn.lpstrFilter = u"LUT Files (*.lut)\0*.lut\0All files\0*.*\0";
    // Counts from 1, while the request and FileChoice count from 0: 2 goes in as filter 1, and the
    // chosen 1 comes back as 2.
    ofn.nFilterIndex = 2;
    ofn.lpstrFile = file;
    ofn.nMaxFile = 260;
    ofn.lpstrDefExt = u"lut";
    ofn.Flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT;
    // The first choice exists and is not to be replaced; the second is new and gets ".lut".
    fake->file_answers.push_back(FileChoice{in_dir("taken.lut"), 0});
    // Refuses the replacement, which makes the call show the file dialog again and take the second
    // answer.
    fake->message_box_answers.push_back(IDNO);
    fake->file_answers.push_back(FileChoice{in_dir("fresh"), 1});
    ASSERT_TRUE(GetSaveFileNameW(&ofn));
    std::u16string chosen = in_dir("fresh.lut");
    EXPECT_EQ(std::u16string(file), chosen);
    // "fresh.lut" has 9 characters, so the name starts 9 before the end. The extension starts
    // after the dot, 3 before the end.
    EXPECT_EQ(ofn.nFileOffset, chosen.size() - 9);
    EXPECT_EQ(ofn.nFileExtension, chosen.size() - 3);
    EXPECT_EQ(ofn.nFilterIndex, 2u);
    ASSERT_EQ(fake->files.size(), 2u);
    const auto& asked = fake->files[0];
    EXPECT_TRUE(asked.save);
    EXPECT_EQ(asked.file_name, u"start.lut");
    ASSERT_EQ(asked.filters.size(), 2u);
    EXPECT_EQ(asked.filters[0].name, u"LUT Files (*.lut)");
    EXPECT_EQ(asked.filters[1].patterns, u"*.*");
    EXPECT_EQ(asked.filter, 1u);
    EXPECT_EQ(fake->files[1].file_name, u"taken.lut"); // asked again with the refused name
    ASSERT_EQ(fake->message_boxes.size(), 1u);
    EXPECT_EQ(fake->message_boxes[0].text,
              u"taken.lut already exists.\nDo you want to replace it?");

    // Cancel, and a buffer too small for the choice.
    EXPECT_FALSE(GetOpenFileNameW(&ofn));
    // No answer is queued, so the dialog counts as cancelled. The error 0 tells a cancel from a
    // failure, which has its own code.
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    fake->file_answers.push_back(FileChoice{in_dir("taken.lut"), 0});
    // The array keeps its 260 characters; only the stated limit shrinks, to less than the path
    // needs.
    ofn.nMaxFile = 4;
    EXPECT_FALSE(GetOpenFileNameW(&ofn));
    EXPECT_EQ(CommDlgExtendedError(), DWORD(FNERR_BUFFERTOOSMALL));
}

// Picks the start folder once the browser is ready. TRUE says that data is a path string and not
// an item list.
int CALLBACK select_initial(HWND window, UINT msg, LPARAM, LPARAM data) {
    if (msg == BFFM_INITIALIZED)
        SendMessageW(window, BFFM_SETSELECTIONW, TRUE, data);
    return 0;
}

TEST_F(Service, FolderBrowserReturnsAPathItemList) {
    fake->folder_answers.push_back(in_dir("shots"));
    WCHAR name[MAX_PATH];
    BROWSEINFOW info{};
    info.hwndOwner = owner;
    info.pszDisplayName = name;
    info.lpszTitle = u"Browse for folder";
    info.ulFlags = BIF_RETURNONLYFSDIRS;
    info.lpfn = select_initial;
    // Handed back to select_initial as data. The folder recorded below shows that the selection
    // reached the request.
    info.lParam = reinterpret_cast<LPARAM>(u"/tmp/start");
    PIDLIST_ABSOLUTE item = SHBrowseForFolderW(&info);
    ASSERT_NE(item, nullptr);
    WCHAR path[MAX_PATH];
    ASSERT_TRUE(SHGetPathFromIDListW(item, path));
    EXPECT_EQ(std::u16string(path), in_dir("shots"));
    EXPECT_EQ(std::u16string(name), u"shots");
    // The caller owns the returned item list and must free it once the path has been read.
    ILFree(item);
    ASSERT_EQ(fake->folders.size(), 1u);
    EXPECT_EQ(fake->folders[0].title, u"Browse for folder");
    EXPECT_EQ(fake->folders[0].folder, u"/tmp/start");
    EXPECT_EQ(SHBrowseForFolderW(&info), nullptr); // cancelled
}

// A frame of two pages that records what the frame window asks of it.
class FakeFrame : public com::PropertyFrame {
public:
    // The widest page is the second, 240, and the highest is the first, 100. The area they share
    // must be 240 x 100, which is the size of neither page.
    explicit FakeFrame(HWND owner) : owner_(owner) {
        infos_[0].pszTitle = const_cast<LPOLESTR>(u"Converter");
        infos_[0].size = {200, 100};
        infos_[1].pszTitle = const_cast<LPOLESTR>(u"RGB");
        infos_[1].size = {240, 80};
    }
    HWND owner() const override { return owner_; }
    POINT position() const override { return {30, 30}; }
    const std::u16string& caption() const override { return caption_; }
    LCID locale() const override { return 0; }
    size_t page_count() const override { return 2; }
    // There are no real pages here: the frame window works through page_info and activate, which
    // need only the index.
    IPropertyPage* page(size_t) const override { return nullptr; }
    const PROPPAGEINFO& page_info(size_t i) const override { return infos_[i]; }
    bool page_marked_dirty(size_t i) const override { return dirty[i]; }
    HRESULT activate(size_t index, HWND parent, const RECT& rect) override {
        activations.push_back({index, parent, rect});
        return S_OK;
    }
    // Clears the dirty marks as a real apply would, so that a second apply would show up only in
    // the count.
    HRESULT apply() override {
        ++applies;
        dirty[0] = dirty[1] = false;
        return S_OK;
    }

    struct Activation {
        size_t index;
        HWND parent;
        RECT rect;
    };
    std::vector<Activation> activations;
    bool dirty[2] = {false, false};
    int applies = 0;

private:
    HWND owner_;
    std::u16string caption_ = u"Video compressor properties";
    PROPPAGEINFO infos_[2]{};
};

TEST_F(Service, PropertyFrameShowsPagesAndAppliesOnOk) {
    FakeFrame frame(owner);
    constexpr UINT kCheck = WM_USER + 5;
    HWND window = nullptr;
    bool owner_enabled = true, apply_enabled_while_dirty = false;
    // Runs when the posted kCheck arrives, while run_property_frame is still active. It reads the
    // Apply button first, because the OK click that follows applies the changes and ends the
    // frame.
    handler = [&](HWND hwnd, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (hwnd != owner || msg != kCheck)
            return std::nullopt;
        apply_enabled_while_dirty = IsWindowEnabled(GetDlgItem(window, kApplyButton));
        SendMessageW(window, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        return 0;
    };
    // Called with the frame's window when it is open, which is the test's way into a call that
    // blocks until the frame closes.
    set_modal_hook([&](HWND frame_window) {
        window = frame_window;
        owner_enabled = IsWindowEnabled(owner);
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(window, kApplyButton)));
        // Sent, not posted, so the second page is active before it is marked dirty.
        SendMessageW(window, WM_COMMAND, MAKEWPARAM(kFirstPageButton + 1, BN_CLICKED), 0);
        frame.dirty[1] = true;
        // Posted so that the check runs only after this hook has returned, when the frame window
        // has had its chance to notice the dirty page and enable Apply.
        PostMessageW(owner, kCheck, 0, 0);
    });
    run_property_frame(frame);
    // The hook refers to locals of this test, so it must not outlive it.
    set_modal_hook({});
    EXPECT_FALSE(owner_enabled);
    EXPECT_TRUE(apply_enabled_while_dirty);
    EXPECT_EQ(frame.applies, 1);
    // The first activation comes from opening the frame, the second from the page button.
    ASSERT_EQ(frame.activations.size(), 2u);
    EXPECT_EQ(frame.activations[0].index, 0u);
    EXPECT_EQ(frame.activations[1].index, 1u);
    EXPECT_EQ(frame.activations[1].parent, window);
    const RECT& r = frame.activations[1].rect; // below the page buttons, the largest page's size
    // 247 - 7 is the width 240 and 138 - 38 the height 100, the largest of each over both pages.
    EXPECT_EQ(std::tuple(r.left, r.top, r.right, r.bottom),
              std::tuple(LONG(7), LONG(38), LONG(247), LONG(138)));
    EXPECT_TRUE(IsWindowEnabled(owner));
    EXPECT_FALSE(IsWindow(window));
}

} // namespace
} // namespace velm::ui::testing
