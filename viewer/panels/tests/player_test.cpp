// The still-image player: its loaders on files the SDK writes and on broken ones, the control
// dialog's folder, list and stepping, the size modes and the button row, and closing.
#include "message_pump.h"
#include "panel_fixture.h"

#include "panels/player/player.h"
#include "panels/player/player_folder.h"
#include "panels/player/player_messages.h"
#include "velm/ui/dialog_service.h"
#include "velm/ui/gui_thread.h"

#include <ORVSDI.h>
#include <commctrl.h>
#include <shlobj_core.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace velmora::testing {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<char>;

// The two colours differ by more than the tolerance of near() in red, green and blue, so swapped
// lines cannot pass. Swapped red and blue show as well: kBottom would read (220, 60, 20), still 20
// away from kTop in red.
constexpr COLORREF kTop = RGB(200, 40, 30);
constexpr COLORREF kBottom = RGB(20, 60, 220);

// One way to break a file: `what` labels a failing case, and `spoil` edits the file's bytes in
// place and may change their number.
struct Spoil {
    const char* what;
    std::function<void(Bytes&)> spoil;
};

// A player that records the files its control dialog sends.
class RecordingPlayer : public CPlayer {
public:
    using CPlayer::CPlayer;
    // Paths in the order they arrived, including files that then fail to load. Selecting an item
    // adds one too, so a test that counts from a later point clears this first.
    std::vector<std::u16string> shown;

protected:
    // lParam is read as a zero-terminated wide string and copied before the base handler runs, so
    // the record does not depend on whether the load succeeds. The base's result is passed back,
    // so the control dialog gets the same answer as from a plain CPlayer.
    afx_msg LRESULT OnFile(WPARAM wParam, LPARAM lParam) {
        shown.emplace_back(reinterpret_cast<LPCWSTR>(lParam));
        return OnPlayerFile(wParam, lParam);
    }
    DECLARE_MESSAGE_MAP()
};

// MFC searches the derived map first, so OnFile gets the message and has to call the base handler
// itself. Messages without an entry here go on to CPlayer's map.
BEGIN_MESSAGE_MAP(RecordingPlayer, CPlayer)
ON_MESSAGE(WM_PLAYER_FILE, OnFile)
END_MESSAGE_MAP()

class Player : public PanelTest {
protected:
    // The recording service is installed before open() makes a player, so the boxes that loading
    // raises end up in `boxes`.
    void SetUp() override {
        PanelTest::SetUp();
        velm::ui::set_dialog_service(boxes);
        dir = fs::path(getenv("VELMORA_HOME")) / "shots";
        fs::create_directories(dir);
    }
    // The player goes first, while the dialog service is still installed and before the base
    // fixture is torn down. The service is then detached from this test's `boxes`.
    void TearDown() override {
        player.reset();
        velm::ui::set_dialog_service(nullptr);
        PanelTest::TearDown();
    }

    // A stored folder has to be written before this call, because the control dialog takes its
    // first folder and list from it. A second call in one test replaces the earlier player;
    // references to the old one, or to its control dialog, are then dangling.
    RecordingPlayer& open(CSize size = CSize(640, 360)) {
        player = std::make_unique<RecordingPlayer>(size);
        EXPECT_TRUE(player->Create(owner_wnd));
        player->ShowWindow(SW_SHOW);
        return *player;
    }
    // Needs open() first: without a player this dereferences null.
    CPlayerCtrl& ctrl() { return *player->GetControl(); }
    HWND item(CWnd& dialog, int id) { return ::GetDlgItem(dialog.m_hWnd, id); }
    // The click is sent, not posted, so the dialog's handler has run by the time this returns.
    // Work the handler leaves to a timer or a posted message still needs pumping.
    void click(CWnd& dialog, int id) { ::SendMessageW(item(dialog, id), BM_CLICK, 0, 0); }
    bool checked(CWnd& dialog, int id) { return dialog.IsDlgButtonChecked(id) == BST_CHECKED; }
    LRESULT list(UINT msg, WPARAM w = 0) {
        return ::SendMessageW(item(ctrl(), IDC_PLAYER_LIST), msg, w, 0);
    }
    // Selects an item as the user does.
    void select(int index) {
        // LB_SETCURSEL changes the selection without telling the parent, so the LBN_SELCHANGE that
        // a real click would cause is sent by hand.
        list(LB_SETCURSEL, WPARAM(index));
        ctrl().SendMessage(WM_COMMAND, MAKEWPARAM(IDC_PLAYER_LIST, LBN_SELCHANGE),
                           reinterpret_cast<LPARAM>(item(ctrl(), IDC_PLAYER_LIST)));
    }
    std::vector<std::u16string> listed() {
        std::vector<std::u16string> names;
        CListBox* box = static_cast<CListBox*>(ctrl().GetDlgItem(IDC_PLAYER_LIST));
        for (int i = 0; i < box->GetCount(); ++i) {
            CString name;
            box->GetText(i, name);
            names.emplace_back(LPCWSTR(name));
        }
        return names;
    }
    // Hands over the box texts and clears them, so each call covers the boxes since the last one.
    // It reads `boxes`, so boxes shown while a test has another service installed do not appear
    // here.
    std::vector<std::u16string> texts() {
        std::vector<std::u16string> found;
        for (const auto& box : boxes->message_boxes)
            found.push_back(box.text);
        boxes->message_boxes.clear();
        return found;
    }
    std::u16string path(const std::string& name) { return (dir / name).u16string(); }
    // A listed file as the control dialog names it.
    std::u16string listed_path(const std::string& name) {
        // The backslash is put in by hand because fs::path joins with the host's own separator,
        // which may be a forward slash, while the control dialog always sends a backslash here.
        return dir.u16string() + u"\\" + fs::path(name).u16string();
    }
    // A picture the SDK saves from a raw RGB frame: the top half kTop, the bottom half kBottom.
    void save(const std::string& name, int width, int height) {
        // Fields other than the format and the two dimensions stay zero.
        ORVSDI_CameraData camera{};
        camera.PixelFormat = PIXEL_FORMAT_RGB_24BIT;
        camera.CameraStatus.Width = WORD(width);
        camera.CameraStatus.Height = WORD(height);
        // Lines are padded to a multiple of four bytes: a width of 13 gives 39 bytes, rounded up
        // to 40, and a width of 32 gives 96, which stays.
        const size_t line = (3 * size_t(width) + 3) & ~size_t(3);
        std::vector<BYTE> raw(line * size_t(height));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                // With an odd height the middle line belongs to the bottom half: for 5 lines, 0
                // and 1 are kTop and 2 to 4 kBottom.
                const COLORREF c = y < height / 2 ? kTop : kBottom;
                BYTE* p = &raw[size_t(y) * line + 3 * size_t(x)];
                // Each raw pixel is stored blue first, the reverse of the order in which RGB()
                // takes its arguments.
                p[0] = GetBValue(c), p[1] = GetGValue(c), p[2] = GetRValue(c);
            }
        const std::u16string file = path(name);
        // The suffix picks the writer, and a name without .jpg is written as a bitmap. The
        // comparison is case-sensitive.
        const bool jpeg = name.ends_with(".jpg");
        const BYTE status =
            jpeg ? ORVSDI_SaveRawToJPGFileW(&camera, raw.data(), file.c_str(), 95, nullptr, nullptr)
                 : ORVSDI_SaveRawToBMPFileW(&camera, raw.data(), file.c_str(), nullptr, nullptr);
        // A failed assertion returns from this helper alone; the calling test runs on without the
        // file.
        ASSERT_EQ(status, ORVSDI_STATUS_OK) << name;
    }
    // A file that cannot be opened gives an empty vector, not a failure.
    Bytes read(const std::string& name) {
        std::ifstream in(dir / name, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }
    // Replaces an existing file. The stream is a temporary that closes at the end of the
    // statement, so the bytes are written out before a loader opens the file.
    void write(const std::string& name, const Bytes& bytes) {
        std::ofstream(dir / name, std::ios::binary)
            .write(bytes.data(), std::streamsize(bytes.size()));
    }
    // The picture's pixel, as the player holds it.
    COLORREF pixel(int x, int y) {
        const CSize size = player->GetPictureSize();
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = size.cx;
        // A negative height asks for a top-down layout, matching the tests, which count y from the
        // top line.
        info.bmiHeader.biHeight = -size.cy;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        // One line is fetched, so the buffer holds a single row. At 32 bits a pixel, a row is a
        // multiple of four bytes at any width and needs no padding.
        std::vector<BYTE> line(4 * size_t(size.cx));
        HDC dc = GetDC(player->m_hWnd);
        // GetDIBits returns the number of lines it copied, so 1 means that line y was delivered.
        EXPECT_EQ(
            GetDIBits(dc, player->GetPicture(), UINT(y), 1, line.data(), &info, DIB_RGB_COLORS), 1);
        ReleaseDC(player->m_hWnd, dc);
        const BYTE* p = &line[4 * size_t(x)];
        // A 32-bit pixel lies in memory as blue, green, red and an unused byte.
        return RGB(p[2], p[1], p[0]);
    }
    // JPEG compression shifts colours slightly, so each channel may be off by up to 6: a red of
    // 194 passes for 200, one of 193 does not. Tests on bitmaps alone compare exactly where they
    // can.
    static bool near(COLORREF a, COLORREF b) {
        auto d = [](int x, int y) { return std::abs(x - y) <= 6; };
        return d(GetRValue(a), GetRValue(b)) && d(GetGValue(a), GetGValue(b)) &&
               d(GetBValue(a), GetBValue(b));
    }
    // Names that do not end in .bmp go to the JPEG loader. A player must be open.
    BOOL load(const std::string& name) {
        const std::u16string file = path(name);
        return name.ends_with(".bmp") ? player->LoadBitmapFile(file.c_str())
                                      : player->LoadJpegFile(file.c_str());
    }
    // Each case spoils a copy of the 32 x 16 picture `good`: the copy is refused with the
    // message for its path and the picture stays.
    void expect_refused(const std::string& good, const std::vector<Spoil>& cases,
                        const std::function<std::u16string(const std::u16string&)>& message) {
        save(good, 32, 16);
        const Bytes bytes = read(good);
        // Keeps the last four characters, so "good.jpg" becomes "bad.jpg" and load() picks the
        // same loader for both. This relies on a three-letter extension.
        const std::string bad = "bad" + good.substr(good.size() - 4);
        open();
        // A good picture has to be in place first, or there would be nothing for a refused file to
        // leave untouched.
        ASSERT_TRUE(load(good));
        for (const Spoil& c : cases) {
            SCOPED_TRACE(c.what);
            // Each case starts from the good bytes, so the damage of one case does not carry over
            // to the next.
            Bytes spoilt = bytes;
            c.spoil(spoilt);
            write(bad, spoilt);
            EXPECT_FALSE(load(bad));
            // The whole list is compared, so a second box would fail as well as a missing one.
            // texts() also clears the record for the next case.
            EXPECT_EQ(texts(), std::vector<std::u16string>{message(path(bad))});
            EXPECT_EQ(player->GetPictureSize(), CSize(32, 16));
        }
    }
    // GetWindowRect answers in screen coordinates; they are converted so that the tests can
    // compare positions within the dialog, wherever its window stands.
    CRect child_rect(CWnd& dialog, int id) {
        CRect rect;
        ::GetWindowRect(item(dialog, id), &rect);
        dialog.ScreenToClient(&rect);
        return rect;
    }

    // Shared with the installed dialog service: a test queues folder answers here and reads back
    // what was shown.
    std::shared_ptr<velm::ui::RecordingDialogService> boxes =
        std::make_shared<velm::ui::RecordingDialogService>();
    std::unique_ptr<RecordingPlayer> player;
    fs::path dir;
};

TEST_F(Player, SdkPicturesLoadAtTheirSizeTopLineFirst) {
    save("shot.bmp", 1920, 1080);
    save("shot.jpg", 1920, 1080);
    open();
    for (const char* name : {"shot.bmp", "shot.jpg"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(load(name));
        EXPECT_EQ(player->GetPictureSize(), CSize(1920, 1080));
        EXPECT_TRUE(near(pixel(7, 5), kTop)) << std::hex << pixel(7, 5);
        EXPECT_TRUE(near(pixel(1900, 1070), kBottom)) << std::hex << pixel(1900, 1070);
    }
    EXPECT_TRUE(texts().empty());
}

// Offsets in a BMP file of the information header's fields.
constexpr size_t kHeaderSize = 14, kWidth = 18, kHeight = 22, kBitCount = 28, kClrUsed = 46;

// Copied bytewise because header offsets such as 18 are not multiples of four. The value goes in
// with the host's byte order, and the four bytes from `at` must already exist in the vector.
void put32(Bytes& b, size_t at, uint32_t v) {
    std::memcpy(&b[at], &v, 4);
}
void put16(Bytes& b, size_t at, uint16_t v) {
    std::memcpy(&b[at], &v, 2);
}

// Several cases sit on a boundary. 53 bytes is one short of the 14 and 40 bytes of headers.
// 0x40000000 colours of four bytes make 2^32 bytes, which wraps to 0 in 32-bit arithmetic. A
// height of 0x80000000 reads as -2^31, whose positive counterpart does not fit a signed 32-bit
// value.
TEST_F(Player, BrokenBitmapsAreRefusedWithTheirPathAndThePictureStays) {
    const std::vector<Spoil> cases = {
        {"not BM", [](Bytes& b) { b[0] = 'X'; }},
        {"empty", [](Bytes& b) { b.clear(); }},
        {"shorter than the headers", [](Bytes& b) { b.resize(53); }},
        {"rows cut short", [](Bytes& b) { b.pop_back(); }},
        {"header size below 40", [](Bytes& b) { put32(b, kHeaderSize, 12); }},
        {"header past the end", [](Bytes& b) { put32(b, kHeaderSize, 0x7FFFFFF0); }},
        {"width 0", [](Bytes& b) { put32(b, kWidth, 0); }},
        {"negative width", [](Bytes& b) { put32(b, kWidth, uint32_t(-16)); }},
        {"height 0", [](Bytes& b) { put32(b, kHeight, 0); }},
        {"7 bits", [](Bytes& b) { put16(b, kBitCount, 7); }},
        {"colour table past the end", [](Bytes& b) { put32(b, kClrUsed, 0x40000000); }},
        // 32 x 16 bytes of rows would fit, a table of 256 colours before them not.
        {"8 bits without their table",
         [](Bytes& b) {
             put16(b, kBitCount, 8);
             // This leaves 54 + 512 = 566 bytes, while a table of 256 four-byte entries would put
             // the first row at 54 + 1024 = 1078.
             b.resize(54 + 32 * 16);
         }},
        {"rows of 2^31 pixels", [](Bytes& b) { put32(b, kWidth, 0x7FFFFFFF); }},
        {"2^31 rows", [](Bytes& b) { put32(b, kHeight, 0x80000000); }},
    };
    expect_refused("good.bmp", cases,
                   [](const std::u16string& file) { return u"File '" + file + u"\" is invalid."; });
    // A file that cannot be opened gets a message of its own, apart from the one for bad contents.
    EXPECT_FALSE(load("missing.bmp"));
    EXPECT_EQ(texts(),
              std::vector<std::u16string>{u"Can't open file '" + path("missing.bmp") + u"' ."});
}

TEST_F(Player, TopDownBitmapsLoadUpsideUp) {
    save("good.bmp", 16, 8);
    Bytes bytes = read("good.bmp");
    // The same rows read top line first.
    put32(bytes, kHeight, uint32_t(-8));
    write("down.bmp", bytes);
    open();
    ASSERT_TRUE(player->LoadBitmapFile(path("down.bmp").c_str()));
    EXPECT_EQ(player->GetPictureSize(), CSize(16, 8));
    // The saved file holds the picture's bottom line first. Read from the top, those rows begin
    // with kBottom, so the colours come out the other way round than in good.bmp. Bitmaps lose
    // nothing, so the comparison is exact.
    EXPECT_EQ(pixel(0, 0), kBottom);
    EXPECT_EQ(pixel(0, 7), kTop);
}

// An 8-bit bitmap of 4 x 2 pixels with 0 colours used, so a table of 256 before the rows:
// index 1 (kTop) on the top line, 2 (kBottom) on the bottom one.
Bytes indexed_bitmap() {
    // The rows start after 54 bytes of headers and 256 entries of 4 bytes, at 1078. Two lines of 4
    // one-byte pixels need no padding, so the file has 1086 bytes.
    constexpr size_t kBits = 54 + 1024;
    Bytes b(kBits + 8, 0);
    b[0] = 'B', b[1] = 'M';
    put32(b, 2, uint32_t(b.size()));
    put32(b, 10, kBits);
    put32(b, kHeaderSize, 40);
    put32(b, kWidth, 4);
    put32(b, kHeight, 2);
    put16(b, 26, 1);
    put16(b, kBitCount, 8);
    // A table entry is blue, green, red and a byte left at zero, so index 1 starts at 58 and index
    // 2 at 62. The other entries stay black, and a wrong index shows up as a wrong colour.
    for (auto [index, colour] : {std::pair{1, kTop}, std::pair{2, kBottom}}) {
        b[54 + 4 * index] = char(GetBValue(colour));
        b[54 + 4 * index + 1] = char(GetGValue(colour));
        b[54 + 4 * index + 2] = char(GetRValue(colour));
    }
    std::fill_n(b.begin() + kBits, 4, 2); // the bottom line first
    std::fill_n(b.begin() + kBits + 4, 4, 1);
    return b;
}

TEST_F(Player, IndexedBitmapsTakeTheirColoursFromAFullTable) {
    write("indexed.bmp", indexed_bitmap());
    open();
    ASSERT_TRUE(player->LoadBitmapFile(path("indexed.bmp").c_str()));
    EXPECT_EQ(player->GetPictureSize(), CSize(4, 2));
    // One point on each line: the colours are right only if both the table and the rows are found
    // at their places.
    EXPECT_EQ(pixel(3, 0), kTop);
    EXPECT_EQ(pixel(0, 1), kBottom);
}

// The JPEG's frame header with other dimensions.
void set_jpeg_size(Bytes& b, uint16_t width, uint16_t height) {
    // Finds the first frame marker, 0xFF followed by 0xC0 to 0xC3. The casts matter where char is
    // signed, since 0xFF would otherwise compare as -1. The bound i + 8 keeps the last byte
    // written below inside the file, even for a very short one.
    for (size_t i = 0; i + 8 < b.size(); ++i)
        if (BYTE(b[i]) == 0xFF && (BYTE(b[i + 1]) & 0xFC) == 0xC0 && BYTE(b[i + 1]) != 0xC4) {
            // Height comes before width, each with its high byte first: 30000 is 0x7530 and is
            // stored as 0x75, 0x30.
            b[i + 5] = char(height >> 8), b[i + 6] = char(height);
            b[i + 7] = char(width >> 8), b[i + 8] = char(width);
            return;
        }
    FAIL() << "no frame header";
}

// At three bytes a pixel, 30000 x 18000 decodes to 1.62 billion bytes. That is above 1 GiB (about
// 1.07 billion) but below 2^32, so a check for 32-bit overflow alone would let it through.
TEST_F(Player, UnreadableJpegsAreRefusedAndThePictureStays) {
    const std::vector<Spoil> cases = {
        {"not a JPEG", [](Bytes& b) { b.assign(200, 'x'); }},
        {"cut short", [](Bytes& b) { b.resize(b.size() / 2); }},
        // Both above 1 GiB decoded; the second fits 32 bits and the library's own limit.
        {"65000 x 65000", [](Bytes& b) { set_jpeg_size(b, 65000, 65000); }},
        {"30000 x 18000", [](Bytes& b) { set_jpeg_size(b, 30000, 18000); }},
    };
    auto message = [](const std::u16string& file) { return u"Can't read file '" + file + u"'."; };
    expect_refused("good.jpg", cases, message);
    // Unlike bitmaps, a missing JPEG gets the same message as an unreadable one.
    EXPECT_FALSE(load("missing.jpg"));
    EXPECT_EQ(texts(), std::vector<std::u16string>{message(path("missing.jpg"))});
}

// The files hold ten x's and are no pictures, so the listing goes by name alone. Longer
// extensions, a further suffix after .bmp and a name that is nothing but ".jpg" are left out.
TEST_F(Player, ListsJpgAndBmpFilesOfAnyCaseAndKeepsTheCurrentDirectory) {
    for (const char* name : {"A.JPG", "b.Bmp", ".jpg", "c.jpeg", "d.bmp.txt", "e.png"})
        write(name, Bytes(10, 'x'));
    WCHAR before[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, before);
    WritePlayerFolder(CString(dir.u16string()));
    open();
    EXPECT_EQ(listed(), (std::vector<std::u16string>{u"A.JPG", u"b.Bmp"}));
    // Filling the list selects nothing, so no file is loaded on opening.
    EXPECT_EQ(list(LB_GETCURSEL), LB_ERR);
    // The current directory is shared by the whole process, so a listing that changed it would
    // disturb relative paths elsewhere.
    WCHAR after[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, after);
    EXPECT_EQ(std::u16string(after), std::u16string(before));

    // Each change of the folder text lists again; a folder that does not exist lists nothing.
    ctrl().SetDlgItemText(IDC_PLAYER_FOLDER, CString(path("none").c_str()));
    EXPECT_TRUE(listed().empty());
    ctrl().SetDlgItemText(IDC_PLAYER_FOLDER, CString((dir.u16string() + u"/").c_str()));
    EXPECT_EQ(listed().size(), 2u);
}

class PlayerFiles : public Player {
protected:
    // Five pictures told apart by their widths 11 to 15.
    void SetUp() override {
        // The pictures and the stored folder must be there before open(), so that the list starts
        // out with a.bmp to e.bmp at indexes 0 to 4.
        Player::SetUp();
        for (int i = 0; i < 5; ++i)
            save(std::string(1, char('a' + i)) + ".bmp", 11 + i, 4);
        WritePlayerFolder(CString(dir.u16string()));
        open();
    }
};

TEST_F(PlayerFiles, PlayFromTheThirdShowsTheRestAndStopsAtTheLast) {
    select(2);
    EXPECT_EQ(player->GetPictureSize(), CSize(13, 4));
    click(*player, IDC_PLAYER_PLAY);
    // The click takes effect at once in both dialogs, before the first tick.
    EXPECT_EQ(player->GetCurrentButton(), UINT(IDC_PLAYER_PLAY));
    EXPECT_TRUE(checked(*player, IDC_PLAYER_PLAY));
    EXPECT_TRUE(checked(ctrl(), IDC_PLAYER_PLAY));
    // Playing advances on a timer, so messages have to be pumped until the player falls back to
    // Stop at the end of the list.
    ASSERT_TRUE(PumpUntil([&] { return player->GetCurrentButton() == IDC_PLAYER_STOP; }));
    // c.bmp comes from select(2). It appears once, so Play goes on from the selected file without
    // sending it again.
    EXPECT_EQ(player->shown,
              (std::vector<std::u16string>{listed_path("c.bmp"), listed_path("d.bmp"),
                                           listed_path("e.bmp")}));
    EXPECT_EQ(list(LB_GETCURSEL), 4);
    EXPECT_EQ(player->GetPictureSize(), CSize(15, 4));
    EXPECT_FALSE(checked(*player, IDC_PLAYER_PLAY));
    EXPECT_FALSE(checked(ctrl(), IDC_PLAYER_PLAY));
}

// Records boxes and, as a real box's message loop does, lets the play timer tick while one is
// shown (a few levels deep at most).
class TickingBoxes : public velm::ui::RecordingDialogService {
public:
    // Without a guard in the player, the tick sent from a first box would load the next broken
    // file and open a second box inside it, then a third. The depth limit ends that chain at 3,
    // and `deepest` keeps the record. The answer is taken before the tick, so nested boxes cannot
    // change it.
    int message_box(const velm::ui::MessageBoxRequest& request) override {
        const int answer = RecordingDialogService::message_box(request);
        deepest = std::max(deepest, ++depth);
        if (player && depth < 3)
            ::SendMessageW(player, WM_TIMER, 1, 0);
        --depth;
        return answer;
    }
    // Null until a test sets it, and then no ticks are sent.
    HWND player = nullptr;
    int depth = 0;
    int deepest = 0;
};

// Playing from b.bmp meets the broken c.bmp and d.bmp and still ends on e.bmp at index 4: two
// boxes in all, never one inside another.
TEST_F(PlayerFiles, PlayingPastBrokenFilesShowsOneBoxAtATime) {
    for (const char* name : {"c.bmp", "d.bmp"}) {
        Bytes bytes = read(name);
        bytes[0] = 'X';
        write(name, bytes);
    }
    // Installed after open() because it needs the player's window handle. From here on, boxes are
    // recorded in `ticking`.
    auto ticking = std::make_shared<TickingBoxes>();
    ticking->player = player->m_hWnd;
    velm::ui::set_dialog_service(ticking);
    select(1);
    click(*player, IDC_PLAYER_PLAY);
    ASSERT_TRUE(PumpUntil([&] { return player->GetCurrentButton() == IDC_PLAYER_STOP; }));
    EXPECT_EQ(ticking->message_boxes.size(), 2u);
    EXPECT_EQ(ticking->deepest, 1);
    EXPECT_EQ(list(LB_GETCURSEL), 4);
}

TEST_F(PlayerFiles, RewindFromTheControlDialogRunsBackToTheFirst) {
    select(1);
    click(ctrl(), IDC_PLAYER_REWIND);
    EXPECT_EQ(player->GetCurrentButton(), UINT(IDC_PLAYER_REWIND));
    EXPECT_TRUE(checked(*player, IDC_PLAYER_REWIND));
    ASSERT_TRUE(PumpUntil([&] { return player->GetCurrentButton() == IDC_PLAYER_STOP; }));
    // b.bmp comes from select(1), a.bmp from the rewind, which stops by itself at index 0.
    EXPECT_EQ(player->shown,
              (std::vector<std::u16string>{listed_path("b.bmp"), listed_path("a.bmp")}));
    EXPECT_FALSE(checked(ctrl(), IDC_PLAYER_REWIND));
}

TEST_F(PlayerFiles, StepsStopAtTheListEnds) {
    select(0);
    // Drops the a.bmp that select(0) sent, so that `shown` covers the steps alone.
    player->shown.clear();
    click(*player, IDC_PLAYER_STEP_BACK);
    // Gives a step that was posted or timed the chance to run before the test concludes that
    // nothing happened.
    velmora::testing::PumpMessages();
    EXPECT_TRUE(player->shown.empty());
    EXPECT_EQ(list(LB_GETCURSEL), 0);
    click(*player, IDC_PLAYER_STEP_FORWARD);
    ASSERT_TRUE(PumpUntil([&] { return !player->shown.empty(); }));
    EXPECT_EQ(player->shown, std::vector<std::u16string>{listed_path("b.bmp")});

    struct Case {
        int selected;
        WPARAM direction;
        LRESULT result;
        int after;
    };
    // A result of 0 goes with a step refused at an end of the list, 1 with one that moved. A
    // selection of -1 means none, and the next step from there lands on item 0.
    const Case cases[] = {{0, PLAYER_STEP_PREVIOUS, 0, 0},
                          {4, PLAYER_STEP_NEXT, 0, 4},
                          {2, PLAYER_STEP_NEXT, 1, 3},
                          {2, PLAYER_STEP_PREVIOUS, 1, 1},
                          {-1, PLAYER_STEP_NEXT, 1, 0}};
    for (const Case& c : cases) {
        list(LB_SETCURSEL, WPARAM(c.selected));
        EXPECT_EQ(ctrl().SendMessage(WM_PLAYER_STEP, c.direction), c.result) << c.selected;
        EXPECT_EQ(list(LB_GETCURSEL), c.after) << c.selected;
    }
    list(LB_RESETCONTENT);
    // With no items at all, a forward step still answers 1.
    EXPECT_EQ(ctrl().SendMessage(WM_PLAYER_STEP, PLAYER_STEP_NEXT), 1);
}

TEST_F(Player, SizeModesSizeThePictureAndLayOutTheButtons) {
    save("big.bmp", 1920, 1080);
    save("small.bmp", 64, 32);
    open();
    struct Case {
        const char* file;
        int mode;
        CSize picture;
    };
    // The full size follows a quarter, so the size must come from the picture and not from the
    // last view. The quarter of small.bmp is 16 pixels wide, narrower than the buttons, so there
    // the row has to keep its minimum gap and reach beyond the picture.
    const Case cases[] = {{"big.bmp", IDC_PLAYER_HALF, {960, 540}},
                          {"big.bmp", IDC_PLAYER_QUARTER, {480, 270}},
                          {"big.bmp", IDC_PLAYER_FULL, {1920, 1080}},
                          {"small.bmp", IDC_PLAYER_QUARTER, {16, 8}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picture.cx);
        ASSERT_TRUE(player->LoadBitmapFile(path(c.file).c_str()));
        click(ctrl(), c.mode);
        EXPECT_EQ(player->GetSizeMode(), UINT(c.mode));
        CRect view;
        ::GetClientRect(item(*player, IDC_PLAYER_VIEW), &view);
        EXPECT_EQ(view.Size(), c.picture);
        const CRect picture = child_rect(*player, IDC_PLAYER_VIEW);
        EXPECT_EQ(picture.TopLeft(), CPoint(5, 5));
        // Six buttons in a row 5 pixels below, from the picture's left, equal gaps of 5 or more.
        std::vector<CRect> buttons;
        // Relies on the button ids being consecutive and in the row's order from left to right.
        for (int id = IDC_PLAYER_REWIND; id <= IDC_PLAYER_STOP; ++id)
            buttons.push_back(child_rect(*player, id));
        EXPECT_EQ(buttons[0].TopLeft(), CPoint(picture.left, picture.bottom + 5));
        const int gap = buttons[1].left - buttons[0].right;
        EXPECT_GE(gap, 5);
        for (size_t i = 1; i < buttons.size(); ++i) {
            EXPECT_EQ(buttons[i].top, picture.bottom + 5);
            EXPECT_EQ(buttons[i].left - buttons[i - 1].right, gap);
        }
        CRect client;
        player->GetClientRect(&client);
        // The client area ends 5 pixels to the right of and below the last button, so its width
        // follows the row and not the picture.
        EXPECT_EQ(client.Size(), CSize(buttons.back().right + 5, buttons.back().bottom + 5));
    }
}

TEST_F(Player, StartsAtItsImageSizeWithTheFullFrameChecked) {
    // No file is loaded in this test: the size comes from the constructor argument.
    open(CSize(700, 400));
    CRect view;
    ::GetClientRect(item(*player, IDC_PLAYER_VIEW), &view);
    EXPECT_EQ(view.Size(), CSize(700, 400));
    // The row is laid out before the player is first shown.
    const CRect picture = child_rect(*player, IDC_PLAYER_VIEW);
    EXPECT_EQ(child_rect(*player, IDC_PLAYER_REWIND).top, picture.bottom + 5);
    EXPECT_EQ(player->GetCurrentButton(), UINT(IDC_PLAYER_STOP));
    EXPECT_TRUE(checked(ctrl(), IDC_PLAYER_FULL));
    EXPECT_TRUE(ctrl().IsWindowVisible());
    // Without a picture a size mode keeps the size.
    click(ctrl(), IDC_PLAYER_HALF);
    EXPECT_EQ(player->GetImageSize(), CSize(700, 400));
}

TEST_F(Player, ToolTipsNameTheButtonsAndNumberTheRest) {
    open();
    const std::pair<int, std::u16string> cases[] = {{IDC_PLAYER_REWIND, u"Rewind"},
                                                    {IDC_PLAYER_STEP_BACK, u"Step Back"},
                                                    {IDC_PLAYER_PLAY, u"Play"},
                                                    {IDC_PLAYER_STEP_FORWARD, u"Step Forward"},
                                                    {IDC_PLAYER_FAST_FORWARD, u"Fast Forward"},
                                                    {IDC_PLAYER_STOP, u"Stop"},
                                                    {IDC_PLAYER_LIST, u"Control 1050"},
                                                    {IDC_PLAYER_HALF, u"Control 1025"}};
    // The request a tool tip would send is built by hand, so no mouse has to hover. TTF_IDISHWND
    // marks idFrom as a window handle, from which the dialog must find the control's id. Controls
    // without a name of their own get their number.
    for (const auto& [id, text] : cases) {
        NMTTDISPINFOW info{};
        info.hdr.code = TTN_NEEDTEXT;
        info.hdr.hwndFrom = ctrl().GetToolTip();
        info.hdr.idFrom = reinterpret_cast<UINT_PTR>(item(ctrl(), id));
        info.uFlags = TTF_IDISHWND;
        ctrl().SendMessage(WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&info));
        ASSERT_NE(info.lpszText, nullptr) << id;
        EXPECT_EQ(std::u16string(info.lpszText), text);
    }
}

TEST_F(Player, FolderIsStoredWithoutItsZeroAndReadInEitherForm) {
    const std::u16string folder = dir.u16string();
    // Sizes are in bytes, two to a character: a folder of 10 characters is stored as 22 bytes with
    // its zero and as 20 without.
    auto store = [&](bool zero) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Bramel\\ORVSDI", 0, nullptr, 0,
                                  KEY_WRITE, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        RegSetValueExW(key, u"PlayerFolder", 0, REG_SZ,
                       reinterpret_cast<const BYTE*>(folder.c_str()),
                       DWORD((folder.size() + (zero ? 1 : 0)) * 2));
        RegCloseKey(key);
    };
    auto stored = [&] {
        HKEY key = nullptr;
        // `size` goes in as the buffer's capacity and comes back as the length of the value, to
        // which the vector is then cut. A terminating zero would therefore show in the length.
        std::vector<BYTE> bytes(2 * MAX_PATH + 8);
        DWORD size = DWORD(bytes.size()), type = 0;
        EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Bramel\\ORVSDI", 0, KEY_READ, &key),
                  ERROR_SUCCESS);
        EXPECT_EQ(RegQueryValueExW(key, u"PlayerFolder", nullptr, &type, bytes.data(), &size),
                  ERROR_SUCCESS);
        RegCloseKey(key);
        EXPECT_EQ(type, DWORD(REG_SZ));
        bytes.resize(size);
        return bytes;
    };
    for (bool zero : {true, false}) {
        SCOPED_TRACE(zero);
        store(zero);
        open();
        EXPECT_EQ(ctrl().GetFolder(), CString(folder.c_str()));
        // Closing writes the folder back. In the first round the value had its zero, so the
        // shorter length read afterwards shows that it was rewritten.
        player->SendMessage(WM_CLOSE);
        const std::vector<BYTE> bytes = stored();
        // A wrong length does not end the test, so the comparison below is limited to the shorter
        // of the two.
        EXPECT_EQ(bytes.size(), folder.size() * 2);
        EXPECT_EQ(
            std::memcmp(bytes.data(), folder.data(), std::min(bytes.size(), folder.size() * 2)), 0);
    }
}

TEST_F(Player, WithoutAStoredFolderTheDesktopIsListed) {
    WCHAR desktop[MAX_PATH] = {};
    ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_DESKTOP, nullptr, SHGFP_TYPE_CURRENT, desktop), S_OK);
    open();
    EXPECT_EQ(ctrl().GetFolder(), CString(desktop));
}

TEST_F(Player, BrowsingListsTheChosenFolderOrRefusesOneWithoutAPath) {
    save("x.bmp", 4, 4);
    open();
    boxes->folder_answers.push_back(dir.u16string());
    click(ctrl(), IDC_PLAYER_BROWSE);
    ASSERT_EQ(boxes->folders.size(), 1u);
    EXPECT_EQ(boxes->folders[0].title, u"Browse for folder");
    EXPECT_EQ(ctrl().GetFolder(), CString(dir.u16string().c_str()));
    EXPECT_EQ(listed(), std::vector<std::u16string>{u"x.bmp"});

    // A path of 301 characters, longer than MAX_PATH (260). It must be refused with a box, and the
    // folder chosen before must stay.
    boxes->folder_answers.push_back(u"/" + std::u16string(300, u'd'));
    click(ctrl(), IDC_PLAYER_BROWSE);
    EXPECT_EQ(texts(), std::vector<std::u16string>{u"Unacceptable folder selected."});
    EXPECT_EQ(ctrl().GetFolder(), CString(dir.u16string().c_str()));
    click(ctrl(), IDC_PLAYER_BROWSE); // cancelled
    EXPECT_EQ(listed(), std::vector<std::u16string>{u"x.bmp"});
}

TEST_F(Player, ClosingDestroysBothWindowsAndKeepsTheObject) {
    open();
    CPlayerCtrl* control = player->GetControl();
    // The handle is copied while the window exists, because m_hWnd is null after closing and could
    // no longer be tested with IsWindow.
    const HWND control_window = control->m_hWnd;
    player->SendMessage(WM_CLOSE);
    EXPECT_EQ(player->m_hWnd, nullptr);
    EXPECT_EQ(control->m_hWnd, nullptr);
    EXPECT_FALSE(::IsWindow(control_window));
}

} // namespace
} // namespace velmora::testing
