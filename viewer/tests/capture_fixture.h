// The viewer with a capture to configure: the capture panel's mode, format and record set
// directly, blocks handed to the capture feed as a grab thread hands them, and the written files
// looked at under a temporary folder.
#pragma once

#include "viewer_fixture.h"

#include <filesystem>
#include <string>
#include <vector>

namespace velm::viewer::testing {

class CaptureTest : public ViewerTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // Boots a board of the standard, starts the viewer and marks it grabbing (no port runs:
    // the tests hand the blocks to the capture feed themselves).
    void start_on(const std::string& standard);

    CCaptureSettingsDlg& panel() const { return frame().m_CaptureSettingsDlg; }
    // Selects mode and image format with the mode's record named name (a path under out()).
    CaptureModeOptions& use(DWORD mode, DWORD image_type, const std::string& name);
    // A series into the folder name with two-digit numbers.
    CaptureModeOptions& numbered(const std::string& name, DWORD image_type) {
        CaptureModeOptions& record = use(CAPTURE_SERIES, image_type, name);
        record.AppendFileName = APPEND_2_DIGITS;
        return record;
    }
    std::filesystem::path out() const { return home_.path() / "shots"; }
    static std::u16string wide(const std::filesystem::path& path);

    // The capture command of the toolbar.
    void toggle_capture() { command(ID_CAPTURE_TOGGLE); }
    // A video block of the holder's current geometry (short by `missing` bytes); row y holds
    // the byte value y + seed.
    std::vector<BYTE> video_bytes(BYTE seed = 0, DWORD missing = 0) const;
    // Hands the block to the capture feed as the grab thread of the kind does.
    void feed(std::vector<BYTE>& bytes, DWORD kind = CAPTURE_KIND_VIDEO, DWORD number = 0,
              DWORD time_stamp = 0, DWORD count = 0);
    void feed_video(unsigned frames);
    // The block's line that row y of a decoded picture comes from: an interlaced block holds
    // its first field's lines, then the second's.
    size_t source_line(size_t y) const;
    // Compares a decoded picture's rows, top first, with the block they come from.
    void expect_picture(const std::string& picture, const std::vector<BYTE>& block) const;
    size_t queued();
    // The names of the files under folder, sorted.
    std::vector<std::string> files(const std::filesystem::path& folder) const;
    bool wait_files(const std::filesystem::path& folder, size_t count);
    bool wait_queue_empty();
};

} // namespace velm::viewer::testing
