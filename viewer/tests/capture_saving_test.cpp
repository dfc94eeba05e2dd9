// The capture queue and the saving thread writing stills: names, numbering, limits, buffering,
// the files' contents, and the failures (memory, unwritable folders, short blocks, exit).
#include "capture_fixture.h"

#include "capture/capture_resource.h"
#include "velm/ui/modal_hook.h"
#include "velm/win32/clock.h"
#include "velm/win32/unique_handle.h"

#include <commctrl.h>
#include <jpeglib.h>
#include <tiffio.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>

namespace velm::viewer::testing {
namespace {

namespace fs = std::filesystem;

// The tests here hand blocks to the feed one by one, so the number of frames offered is exact. The
// saving thread runs alongside, which is why results are waited for with pump_until or the wait
// helpers before the files are looked at.
class CaptureSaving : public CaptureTest {
protected:
    void SetUp() override {
        CaptureTest::SetUp();
        start_on("576i50");
    }
    // The picture size of 576i50, the standard SetUp starts on; a test that starts another
    // standard cannot use these.
    static constexpr int kWidth = 720, kHeight = 576;
};

TEST_F(CaptureSaving, SingleFrameTakesOneFrameThenTheNextCaptureTheNextName) {
    const CaptureModeOptions& record = use(CAPTURE_SINGLE_FRAME, IMAGE_TYPE_BMP, "one/image.bmp");
    toggle_capture();
    ASSERT_TRUE(panel().IsCapturing());
    // Three frames are offered on purpose: the second and third arrive after the capture has ended
    // and must leave no file behind.
    feed_video(3);
    EXPECT_FALSE(panel().IsCapturing()); // the first frame ended the capture
    // The record's name moves on once the file is written, so waiting for the new name also waits
    // for the file.
    ASSERT_TRUE(
        pump_until([&] { return wide(record.FileName) == wide(out() / "one/image1.bmp"); }));
    EXPECT_EQ(files(out() / "one"), (std::vector<std::string>{"image.bmp"}));
    // A BMP has 14 bytes of file header and 40 of info header, 54 in all. A row is 720 * 3 = 2160
    // bytes, already a multiple of four, so no padding is added.
    EXPECT_EQ(fs::file_size(out() / "one/image.bmp"), 54u + 720 * 576 * 3);

    toggle_capture();
    feed_video(1);
    // The second capture wrote image1.bmp, and the number in the name is counted up, giving image2
    // and not image11.
    ASSERT_TRUE(
        pump_until([&] { return wide(record.FileName) == wide(out() / "one/image2.bmp"); }));
    EXPECT_EQ(files(out() / "one"), (std::vector<std::string>{"image.bmp", "image1.bmp"}));
}

TEST_F(CaptureSaving, SeriesNumbersFilesInAMissingFolderChainThenMovesToTheNextFolder) {
    // Neither a nor b exists yet, so the whole chain of folders has to be made before the first
    // file can be written.
    CaptureModeOptions& record = numbered("a/b/run", IMAGE_TYPE_BMP);
    toggle_capture();
    feed_video(3);
    toggle_capture();
    // In a series it is the folder that gets the next number; the files inside it restart at zero,
    // as the second capture shows with 000000.bmp in run1.
    ASSERT_TRUE(pump_until([&] { return wide(record.FileName) == wide(out() / "a/b/run1"); }));
    EXPECT_EQ(files(out() / "a/b/run"), (std::vector<std::string>{"00.bmp", "01.bmp", "02.bmp"}));

    record.AppendFileName = APPEND_6_DIGITS;
    toggle_capture();
    feed_video(1);
    toggle_capture();
    ASSERT_TRUE(pump_until([&] { return wide(record.FileName) == wide(out() / "a/b/run2"); }));
    EXPECT_EQ(files(out() / "a/b/run1"), (std::vector<std::string>{"000000.bmp"}));
}

TEST_F(CaptureSaving, DateNamesOfOneMillisecondGetRepeatNumbers) {
    // SYSTEMTIME holds the day of the week between month and day, so the first 2 is Tuesday and
    // the second is the date: 2 January 2024, 03:04:05.006, which gives the name
    // 20240102030405006.
    const SYSTEMTIME at{2024, 1, 2, 2, 3, 4, 5, 6};
    ASSERT_TRUE(velm::win32::set_clock_override(at, velm::win32::ClockMode::fixed));
    use(CAPTURE_SERIES, IMAGE_TYPE_RAW, "dated").AppendFileName = APPEND_DATE_TIME;
    toggle_capture();
    // With the clock standing still all three frames share one time: the first takes the bare
    // name, the next two get _1 and _2.
    feed_video(3);
    SYSTEMTIME later = at;
    later.wMilliseconds = 7;
    // The first three frames may still be queued when the clock moves. The expected names
    // therefore hold only if a frame's time is taken when it is fed, not when it is written.
    ASSERT_TRUE(velm::win32::set_clock_override(later, velm::win32::ClockMode::fixed));
    feed_video(1);
    toggle_capture();
    ASSERT_TRUE(wait_queue_empty());
    EXPECT_EQ(files(out() / "dated"),
              (std::vector<std::string>{"20240102030405006.raw", "20240102030405006_1.raw",
                                        "20240102030405006_2.raw", "20240102030405007.raw"}));
}

TEST_F(CaptureSaving, TotalFrameLimitCountsVideoFramesOnly) {
    CaptureModeOptions& record = numbered("limit", IMAGE_TYPE_RAW);
    // Nine video and nine audio blocks make 18, past the limit if audio counted. The capture must
    // still run after them, end at the tenth video frame and ignore the eleventh.
    record.TotalLimitDisk = 10;
    toggle_capture();
    std::vector<BYTE> audio(4800);
    for (int i = 0; i < 9; ++i) {
        std::vector<BYTE> video = video_bytes();
        feed(video);
        feed(audio, CAPTURE_KIND_AUDIO);
    }
    EXPECT_TRUE(panel().IsCapturing());
    feed_video(2);
    EXPECT_FALSE(panel().IsCapturing());
    ASSERT_TRUE(wait_files(out() / "limit", 10));
    // Ten files may be there while blocks are still queued. Draining the queue first means an
    // eleventh file, from an audio block or a late frame, would be seen by the count below.
    ASSERT_TRUE(wait_queue_empty());
    EXPECT_EQ(files(out() / "limit").size(), 10u); // audio blocks are not written as stills
}

TEST_F(CaptureSaving, BufferedFramesAreWrittenAfterTheStopWithTheProgressRunningOut) {
    CaptureModeOptions& record = numbered("buffered", IMAGE_TYPE_RAW);
    // Buffering keeps the frames in the queue until the capture stops, so the state before the
    // stop can be checked without racing the saving thread.
    record.BufferFrames = 1;
    toggle_capture();
    feed_video(4);
    // A wait of zero milliseconds just asks whether the event is set: WAIT_TIMEOUT means the
    // saving thread has not been told to start.
    EXPECT_EQ(WaitForSingleObject(frame().m_evStartSaving.get(), 0), DWORD(WAIT_TIMEOUT));
    EXPECT_EQ(queued(), 4u);
    EXPECT_FALSE(fs::exists(out() / "buffered"));
    toggle_capture();
    ASSERT_TRUE(wait_queue_empty());
    CWnd* bar = panel().GetDlgItem(1169);
    ASSERT_NE(bar, nullptr);
    // The queue can be empty before the bar has taken its last step, so the position is waited for
    // while messages are pumped.
    EXPECT_TRUE(pump_until([&] { return bar->SendMessage(PBM_GETPOS) == 4; }));
    // With FALSE, PBM_GETRANGE returns the upper limit: four frames were queued at the stop, so
    // the bar runs to 4.
    EXPECT_EQ(bar->SendMessage(PBM_GETRANGE, FALSE), 4);
    EXPECT_EQ(files(out() / "buffered").size(), 4u);
}

// The rows of a JPEG file, decoded to 8-bit RGB.
std::vector<std::vector<BYTE>> JpegRows(const fs::path& path, int* width) {
    FILE* file = fopen(path.c_str(), "rb");
    std::vector<std::vector<BYTE>> rows;
    // A file that cannot be opened gives no rows and leaves *width alone; the caller sees it as a
    // wrong row count.
    if (!file)
        return rows;
    jpeg_decompress_struct info{};
    jpeg_error_mgr error{};
    info.err = jpeg_std_error(&error);
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, file);
    jpeg_read_header(&info, TRUE);
    // The output width and component count are valid only after this call, so the row buffer is
    // sized below it.
    jpeg_start_decompress(&info);
    *width = int(info.output_width);
    std::vector<BYTE> row(info.output_width * info.output_components);
    // The library advances output_scanline with the lines it delivers. The one row buffer is
    // reused, and push_back stores a copy of it.
    while (info.output_scanline < info.output_height) {
        JSAMPROW line = row.data();
        jpeg_read_scanlines(&info, &line, 1);
        rows.push_back(row);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    // The library reads from the stream but does not own it, so it is closed here, after the
    // decompressor is destroyed.
    fclose(file);
    return rows;
}

// The rows of a TIFF file as they are stored, without any colour conversion or reordering. A file
// that does not open, or does not have three samples per pixel, gives no rows, which fails the
// caller's row count.
std::vector<std::vector<BYTE>> TiffRows(const fs::path& path, int* width) {
    std::vector<std::vector<BYTE>> rows;
    TIFF* tiff = TIFFOpen(path.c_str(), "r");
    if (!tiff)
        return rows;
    // A tag the file lacks leaves its variable at zero, and the loop below then reads nothing.
    uint32_t w = 0, h = 0;
    uint16_t samples = 0;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &h);
    TIFFGetField(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
    *width = int(w);
    std::vector<BYTE> row(TIFFScanlineSize(tiff));
    for (uint32_t y = 0; y < h && samples == 3; ++y) {
        TIFFReadScanline(tiff, row.data(), y);
        rows.push_back(row);
    }
    TIFFClose(tiff);
    return rows;
}

TEST_F(CaptureSaving, FilesHoldTheFrameInEachFormat) {
    // Line y of the block holds the value y + 10 in every byte: a grey ramp per field.
    std::vector<BYTE> bytes = video_bytes(10);
    struct Case {
        DWORD type;
        const char* name;
        int tolerance;
    };
    // All three captures start from the name still.bmp. The image type decides the extension of
    // the file written, while the record keeps .bmp and moves on to still1.bmp. JPEG is lossy and
    // may be off by 3 levels; the other two must match exactly.
    for (const Case& c :
         {Case{IMAGE_TYPE_JPEG, "still.jpg", 3}, Case{IMAGE_TYPE_TIFF, "still.tif", 0},
          Case{IMAGE_TYPE_RAW, "still.raw", 0}}) {
        SCOPED_TRACE(c.name);
        const CaptureModeOptions& record = use(CAPTURE_SINGLE_FRAME, c.type, "still.bmp");
        toggle_capture();
        feed(bytes);
        // Written, and renamed for the next capture.
        ASSERT_TRUE(
            pump_until([&] { return wide(record.FileName) == wide(out() / "still1.bmp"); }));
        const fs::path path = out() / c.name;
        // A raw file is the block byte for byte, with the lines still in the block's field order,
        // so it is compared whole and not row by row.
        if (c.type == IMAGE_TYPE_RAW) {
            std::ifstream in(path, std::ios::binary);
            const std::vector<BYTE> read{std::istreambuf_iterator<char>(in), {}};
            EXPECT_EQ(read, bytes);
            continue;
        }
        int width = 0;
        const auto rows =
            c.type == IMAGE_TYPE_JPEG ? JpegRows(path, &width) : TiffRows(path, &width);
        ASSERT_EQ(rows.size(), size_t(kHeight));
        EXPECT_EQ(width, kWidth);
        for (int y : {0, 1, 200, kHeight - 1})
            for (int x : {0, kWidth / 2, kWidth - 1})
                EXPECT_NEAR(rows[y][3 * x + 1], BYTE(source_line(y) + 10), c.tolerance)
                    << y << "," << x;
    }
}

// Allocations that still succeed; a test sets it before installing FailingAllocator. It is atomic
// so that the count holds whichever thread allocates.
std::atomic<int> g_allocations_left{0};

LPVOID FailingAllocator(SIZE_T size) {
    // fetch_sub returns the value before the subtraction: set to 3, the calls see 3, 2 and 1 and
    // succeed, and the fourth sees 0 and fails. The count goes on below zero, so later calls fail
    // too.
    if (g_allocations_left.fetch_sub(1) <= 0)
        return nullptr;
    return VirtualAlloc(nullptr, size, MEM_COMMIT, PAGE_READWRITE);
}

TEST_F(CaptureSaving, RunningOutOfMemoryStopsTheCaptureAndStillWritesTheQueue) {
    CaptureModeOptions& record = numbered("memory", IMAGE_TYPE_RAW);
    // Buffering keeps the three good frames queued until the failure, so their files show that the
    // stop forced by the failure also releases the queue.
    record.BufferFrames = 1;
    g_allocations_left = 3;
    SetCaptureAllocator(FailingAllocator);
    toggle_capture();
    // The first three frames get memory; the fourth ends the capture, with no toggle from the
    // test.
    feed_video(5);
    EXPECT_FALSE(panel().IsCapturing());
    ASSERT_TRUE(wait_files(out() / "memory", 3));
    ASSERT_TRUE(pump_until([&] { return !message_texts().empty(); }));
    const std::u16string text = message_texts().front();
    // A search from the end that may match only at position 0 is a test for a prefix; what follows
    // in the box is left unchecked.
    EXPECT_EQ(text.rfind(u"System ran out of memory.\nCapture Stopped.\n\nFrames captured: 3\n", 0),
              0u);
    // The report is opened as soon as the box has been recorded, so it has to be on disk by then.
    std::ifstream report(home_.path() / "drive_c/sdi_mem_err.txt");
    std::string first;
    std::getline(report, first);
    EXPECT_EQ(first.rfind("Memory status:", 0), 0u);
    ASSERT_TRUE(wait_queue_empty());
    EXPECT_EQ(files(out() / "memory").size(), 3u);
}

TEST_F(CaptureSaving, UnwrittenFramesAreCountedAndReportedOnceAfterTheCapture) {
    struct Case {
        const char* name;
        bool blocked_folder;
        DWORD missing; // bytes short of the geometry
        size_t written;
        const char16_t* box;
    };
    const Case cases[] = {
        {"a folder that cannot be made", true, 0, 0, u"3 frames could not be written."},
        {"a short block between full ones", false, 1, 2, u"1 frames could not be written."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            // Both cases run in one fixture, and the recorded boxes would carry over from the
            // first to the second. The lock guards the list against a thread that is recording a
            // box.
            std::lock_guard lock(dialogs_->mutex);
            dialogs_->message_boxes.clear();
        }
        fs::remove_all(out());
        fs::create_directories(out());
        // A plain file stands where the path needs a folder, so blocker/run cannot be made and all
        // three frames fail.
        if (c.blocked_folder)
            std::ofstream(out() / "blocker") << "a file where a folder should be";
        CaptureModeOptions& record =
            use(CAPTURE_SERIES, IMAGE_TYPE_BMP, c.blocked_folder ? "blocker/run" : "run");
        record.AppendFileName = APPEND_2_DIGITS;
        toggle_capture();
        std::vector<BYTE> full = video_bytes();
        // In the first case nothing is missing and this block is as good as the others. In the
        // second it is one byte short and is the one frame refused.
        std::vector<BYTE> middle = video_bytes(0, c.missing);
        feed(full);
        feed(middle);
        feed(full);
        toggle_capture();
        ASSERT_TRUE(pump_until([&] { return !message_texts().empty(); }));
        ASSERT_TRUE(wait_queue_empty());
        // Comparing the whole list shows that three failures still lead to a single box, after the
        // queue has been emptied.
        EXPECT_EQ(message_texts(), (std::vector<std::u16string>{c.box}));
        if (!c.blocked_folder) {
            // The refused frame uses up no number: the third block becomes 01.bmp, not 02.bmp.
            EXPECT_EQ(files(out() / "run"), (std::vector<std::string>{"00.bmp", "01.bmp"}));
        }
    }
}

// What a modal dialog shows when it comes up: its texts, and its progress bar's range and
// position; then each position the program gives the bar.
struct ShownDialog {
    std::vector<std::u16string> texts;
    int range = -1;
    std::vector<int> positions;

    // A window procedure receives no pointer of ours, so the object to report to and the bar's
    // former procedure are kept in statics. One dialog can be watched at a time; a null watching
    // turns the recording off.
    static inline ShownDialog* watching = nullptr;
    static inline WNDPROC bar_proc = nullptr;

    // Notes the new position, then hands every message on to the bar's own procedure so that the
    // bar keeps working.
    static LRESULT CALLBACK Bar(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam) {
        if (nMsg == PBM_SETPOS && watching)
            watching->positions.push_back(int(wParam));
        return CallWindowProcW(bar_proc, hWnd, nMsg, wParam, lParam);
    }
    void Look(HWND dialog) {
        for (HWND child = GetWindow(dialog, GW_CHILD); child;
             child = GetWindow(child, GW_HWNDNEXT)) {
            WCHAR text[128] = {};
            GetWindowTextW(child, text, 128);
            if (text[0])
                texts.push_back(text);
        }
        // A dialog without the saving bar has just its texts recorded.
        HWND bar = GetDlgItem(dialog, IDC_SAVING_PROGRESS);
        if (!bar)
            return;
        range = int(SendMessageW(bar, PBM_GETRANGE, FALSE, 0));
        // The starting position is read before Bar is installed and later ones come from
        // PBM_SETPOS, so no step is missed or noted twice.
        positions.push_back(int(SendMessageW(bar, PBM_GETPOS, 0, 0)));
        watching = this;
        bar_proc = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(bar, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Bar)));
    }
};

// At exit the queued frames are written while the flushing dialog shows how many are left.
TEST_F(CaptureSaving, ClosingWritesTheQueuedFramesUnderTheFlushingDialog) {
    CaptureModeOptions& record = numbered("exit", IMAGE_TYPE_RAW);
    record.BufferFrames = 1;
    toggle_capture();
    feed_video(6);
    // The saving thread writes nothing before the dialog is up (or, with no dialog, before the
    // window's end tells the thread to quit), so the dialog meets all six frames queued.
    velm::win32::UniqueHandle dialog_up(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    // dialog_up is a manual-reset event: once set it stays set, so the gate stays open for every
    // later pass.
    frame().m_SavingGate = [&dialog_up, quit = frame().m_evQuit.get()] {
        const HANDLE opened[] = {dialog_up.get(), quit};
        WaitForMultipleObjects(2, opened, FALSE, INFINITE);
    };
    ShownDialog shown;
    velm::ui::set_modal_hook([&shown, &dialog_up](HWND dialog) {
        // Look has to finish before the event is set, because the first write may follow at once
        // and its step must reach the recorder.
        shown.Look(dialog);
        SetEvent(dialog_up.get());
    });
    close();
    // The hook and watching both point at locals of this test, so they are cleared before those go
    // out of scope.
    velm::ui::set_modal_hook(nullptr);
    ShownDialog::watching = nullptr;
    EXPECT_EQ(files(out() / "exit").size(), 6u);
    EXPECT_EQ(shown.texts, std::vector<std::u16string>{u"Flushing images to disk. Please Wait!"});
    EXPECT_EQ(shown.range, 6);
    // The frames still to write, as the bar stands at each step: six, then one fewer each time.
    std::vector<int> left;
    for (int position : shown.positions)
        left.push_back(shown.range - position);
    // Seven entries for six frames: the position the dialog opened with, then one step for each
    // file written.
    EXPECT_EQ(left, (std::vector<int>{6, 5, 4, 3, 2, 1, 0}));
}

} // namespace
} // namespace velm::viewer::testing

namespace velm::viewer::testing {
namespace {

// Here the frames travel the real way, from the board through the grab thread to the capture feed.
// One frame is shown before the test begins, so there is a known picture on display to compare
// with.
class CaptureGrabbed : public CaptureTest {
protected:
    void SetUp() override {
        CaptureTest::SetUp();
        boot({{"576i50"}});
        start();
        poll();
        command(ID_GRAB_SEQUENCE);
        ASSERT_TRUE(show_next_frame());
    }
};

TEST_F(CaptureGrabbed, GrabbedFramesReachTheFilesAndAFrozenPreviewShowsNone) {
    // The number of the frame on display. It must stand still while the preview is frozen, though
    // three newer frames are captured.
    const DWORD shown = frame().m_Holder.m_FrameInfo.dwFrameNumber;
    CaptureModeOptions& record = numbered("grabbed", IMAGE_TYPE_BMP);
    record.FreezeLive = 1;
    toggle_capture();
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(step_captured());
    // The third frame was queued, so the grab thread was done with the first two.
    ASSERT_TRUE(wait_files(out() / "grabbed", 3));
    EXPECT_EQ(frame().m_Holder.m_FrameInfo.dwFrameNumber, shown);
    toggle_capture();
    ASSERT_TRUE(pump_until([&] { return wide(record.FileName) == wide(out() / "grabbed1"); }));
    EXPECT_EQ(files(out() / "grabbed"), (std::vector<std::string>{"00.bmp", "01.bmp", "02.bmp"}));
}

// The display is busy for every frame: none is shown, each one is captured all the same.
TEST_F(CaptureGrabbed, FramesMetByABusyDisplayAllReachTheCapture) {
    const DWORD shown = frame().m_Holder.m_FrameInfo.dwFrameNumber;
    numbered("busy", IMAGE_TYPE_RAW);
    toggle_capture();
    {
        // The mutex is released when this scope ends, also when a failed ASSERT returns early.
        const std::unique_ptr<void, decltype(&ReleaseMutex)> busy(frame().m_mtxDisplay,
                                                                  ReleaseMutex);
        // A Win32 mutex lets its owning thread in again, so it is other threads that find the
        // display busy.
        WaitForSingleObject(busy.get(), INFINITE);
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(step_captured());
        // Waiting inside the scope shows that the files are written while the display is still
        // held.
        ASSERT_TRUE(wait_files(out() / "busy", 3));
        EXPECT_EQ(frame().m_Holder.m_FrameInfo.dwFrameNumber, shown);
        // A frame the display could not take must not stay behind as a decode still to be done.
        EXPECT_EQ(frame().m_PendingDecodes.Count(), 0);
    }
    toggle_capture();
    ASSERT_TRUE(wait_queue_empty());
    EXPECT_EQ(files(out() / "busy"), (std::vector<std::string>{"00.raw", "01.raw", "02.raw"}));
}

} // namespace
} // namespace velm::viewer::testing
