/*
 * Helpers for driving a capture without real input: they start the viewer on a signal, point the
 * capture panel at a mode and a file, and put made-up blocks into the capture queue. Others wait
 * for the results and compare a saved picture with the block it came from. start_on comes first,
 * since the rest work on the running viewer's window and panel.
 */
#include "capture_fixture.h"

#include "capture/capture_lock.h"
#include "live/frame_holder.h"

#include "velm/win32/clock.h"

#include <algorithm>
#include <cstring>

namespace velm::viewer::testing {

void CaptureTest::SetUp() {
    ViewerTest::SetUp();
}

// The overrides outlast a test, so they are put back for the next one, but only after the viewer
// that uses them has been shut down.
void CaptureTest::TearDown() {
    ViewerTest::TearDown();
    SetCaptureAllocator(nullptr);
    SetMovieWriterCalls(nullptr);
    velm::win32::set_clock_override(std::nullopt);
}

void CaptureTest::start_on(const std::string& standard) {
    boot({{standard}});
    start();
    poll();
    frame().m_CameraParamsDlg.SetGrabbing(TRUE);
}

std::u16string CaptureTest::wide(const std::filesystem::path& path) {
    return path.u16string();
}

// Any mode other than single frame or series selects the AVI options. The returned record is the
// panel's own, so a test can go on changing it before the capture starts.
CaptureModeOptions& CaptureTest::use(DWORD mode, DWORD image_type, const std::string& name) {
    CaptureModeOptions& record = mode == CAPTURE_SINGLE_FRAME ? panel().m_SingleFrameOpts
                                 : mode == CAPTURE_SERIES     ? panel().m_MultipleFrameOpts
                                                              : panel().m_AVIOpts;
    panel().m_nSaveType = mode;
    panel().m_nImageType = image_type;
    panel().m_pCurrentOptions = &record;
    record.ImageType = image_type;
    const std::u16string path = wide(out() / name);
    // Clearing the whole field ends a short name properly after a longer one; the path must leave
    // room for a final zero.
    std::fill(std::begin(record.FileName), std::end(record.FileName), u'\0');
    std::copy(path.begin(), path.end(), record.FileName);
    return record;
}

std::vector<BYTE> CaptureTest::video_bytes(BYTE seed, DWORD missing) const {
    const ORVSDI_CameraData& camera = frame().m_Holder.m_CameraData;
    const size_t full = CFrameHolder::DecodeInputBytes(camera);
    const size_t line = full / camera.CameraStatus.Height;
    std::vector<BYTE> bytes(full - missing);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = BYTE(i / line + seed);
    return bytes;
}

void CaptureTest::feed(std::vector<BYTE>& bytes, DWORD kind, DWORD number, DWORD time_stamp,
                       DWORD count) {
    ORVSDI_FrameInfo info{};
    info.dwFrameNumber = number;
    info.dwTimeStamp = time_stamp;
    // The queue is given the caller's own buffer, which feed_video releases right after the call.
    info.lpRawBuffer = bytes.data();
    info.dwRawSize = DWORD(bytes.size());
    info.dwStatus = DMA_STATUS_OK;
    info.dwCount = count;
    frame().QueueCaptureFrame(info, kind);
}

void CaptureTest::feed_video(unsigned frames) {
    for (unsigned i = 0; i < frames; ++i) {
        std::vector<BYTE> bytes = video_bytes(BYTE(i));
        feed(bytes, CAPTURE_KIND_VIDEO, i, i * 40000);
    }
}

size_t CaptureTest::source_line(size_t y) const {
    const ORVSDI_CameraStatus& status = frame().m_Holder.m_CameraData.CameraStatus;
    if (status.Mode != CAMERA_MODE_INTERLACED)
        return y;
    return y % 2 ? (status.Height + 1) / 2 + y / 2 : y / 2;
}

void CaptureTest::expect_picture(const std::string& picture, const std::vector<BYTE>& block) const {
    const size_t height = frame().m_Holder.m_CameraData.CameraStatus.Height;
    // Equal sizes are required first, so the row comparison cannot run past either buffer.
    ASSERT_EQ(picture.size(), block.size());
    const size_t line = block.size() / height;
    for (size_t y = 0; y < height; ++y)
        ASSERT_EQ(0, memcmp(picture.data() + y * line, block.data() + source_line(y) * line, line))
            << "row " << y;
}

size_t CaptureTest::queued() {
    CCaptureLock lock(frame().m_mtxCapture.get());
    return frame().m_CaptureQueue.size();
}

std::vector<std::string> CaptureTest::files(const std::filesystem::path& folder) const {
    std::vector<std::string> names;
    // With an error code a folder that does not exist yet gives an empty list instead of an
    // exception, so wait_files can poll before it is created.
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        if (entry.is_regular_file())
            names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A file counts as soon as its name appears, which does not mean that its contents are complete.
bool CaptureTest::wait_files(const std::filesystem::path& folder, size_t count) {
    return pump_until([&] { return files(folder).size() >= count; });
}

bool CaptureTest::wait_queue_empty() {
    return pump_until([&] { return queued() == 0; });
}

} // namespace velm::viewer::testing
