// A C++ client of the installed SDK: lists the boards, grabs a few frames from the first one,
// decodes the last bottom-up (a negative stride) and saves it as a BMP file under a wide name;
// the file must hold the header and exactly the decoded rows. Usage: decode_matches_bmp <file.bmp>
#include <ORVSDI.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Good frames to see before one is kept; frames with a bad status or no buffer do not count.
constexpr size_t kFramesWanted = 5;
// 14 bytes of file header and 40 of info header; the pixel rows are expected right behind them.
constexpr size_t kBmpHeaderSize = 54;

struct GrabberDone {
    void operator()(void* grabber) const { ORVSDI_Done(grabber); }
};
using Grabber = std::unique_ptr<void, GrabberDone>;

// Hands a frame from the grab callback to the waiting thread. The count and the copied bytes are
// both guarded by lock_, and the object must outlive the grab because the SDK holds its address.
class FrameCollector {
public:
    static void Callback(void* user, const ORVSDI_FrameInfo* info) {
        static_cast<FrameCollector*>(user)->take(*info);
    }
    // The last of kFramesWanted good frames, or nothing when they did not come in time.
    std::vector<unsigned char> wait() {
        std::unique_lock lock(lock_);
        // The condition is tested under the lock, so frames that came before the wait are counted
        // and a stray wakeup does not end it. After 20 seconds the count decides the result.
        changed_.wait_for(lock, std::chrono::seconds(20), [&] { return count_ >= kFramesWanted; });
        return count_ >= kFramesWanted ? last_ : std::vector<unsigned char>{};
    }

private:
    void take(const ORVSDI_FrameInfo& info) {
        if (info.dwStatus != DMA_STATUS_OK || !info.lpRawBuffer)
            return;
        std::lock_guard lock(lock_);
        // Once the count is reached later frames are dropped, so last_ stays the fifth good one
        // while wait copies it.
        if (count_ >= kFramesWanted)
            return;
        const auto* raw = static_cast<const unsigned char*>(info.lpRawBuffer);
        last_.assign(raw, raw + info.dwRawSize);
        if (++count_ == kFramesWanted)
            changed_.notify_all();
    }

    std::mutex lock_;
    std::condition_variable changed_;
    size_t count_ = 0;
    std::vector<unsigned char> last_;
};

// Returns false so that a bool function can report and leave in one statement.
bool fail(const std::string& what) {
    std::fprintf(stderr, "decode_matches_bmp: %s\n", what.c_str());
    return false;
}

size_t board_count() {
    ORVSDI_HDEVENUM list = ORVSDI_EnumInit();
    if (!list)
        return 0;
    ORVSDI_EnumData board{};
    // The structure's size is filled in before the first call that receives it.
    board.cbSize = sizeof(board);
    size_t count = 0;
    while (ORVSDI_EnumNext(list, &board) == ORVSDI_STATUS_OK)
        count++;
    ORVSDI_EnumClose(list);
    return count;
}

bool grab(void* grabber, ORVSDI_CameraData& camera, std::vector<unsigned char>& raw) {
    if (ORVSDI_GetDMAAccess(grabber, 0) != ORVSDI_STATUS_OK)
        return fail("no DMA access");
    FrameCollector collector;
    camera = {};
    camera.PixelFormat = PIXEL_FORMAT_YCRCB_20BIT;
    const BYTE started =
        ORVSDI_StartGrab(grabber, 0, 0, &camera, FrameCollector::Callback, &collector);
    // Waits only if the grab began; otherwise no frame would come and the full timeout would pass.
    if (started == ORVSDI_STATUS_OK)
        raw = collector.wait();
    // Reached on success, timeout and failed start alike. The grab must be stopped before
    // collector goes out of scope, since the callback writes to it.
    ORVSDI_StopGrab(grabber, 0);
    ORVSDI_ReleaseDMAAccess(grabber, 0);
    if (started != ORVSDI_STATUS_OK)
        return fail("ORVSDI_StartGrab returned " + std::to_string(started));
    return !raw.empty() || fail("fewer than " + std::to_string(kFramesWanted) + " frames");
}

bool decode_and_compare(const ORVSDI_CameraData& camera, const std::vector<unsigned char>& raw,
                        const std::string& path) {
    int stride = 0;
    // Called without an output buffer, just to learn the row size in bytes; the buffer for the
    // real decoding is sized from it.
    ORVSDI_Decode(&camera, raw.data(), nullptr, &stride, PIXEL_FORMAT_RGB_24BIT, nullptr, nullptr);
    const size_t height = camera.CameraStatus.Height;
    std::vector<unsigned char> rows(size_t(stride) * height);
    // Bottom-up, as a BMP file stores its rows.
    int bottom_up = -stride;
    // With a negative stride decoding starts at the last row in memory and moves towards the
    // front: for 3 rows of 100 bytes, at offsets 200, 100 and 0.
    unsigned char* last_row = rows.data() + (height - 1) * size_t(stride);
    if (ORVSDI_Decode(&camera, raw.data(), last_row, &bottom_up, PIXEL_FORMAT_RGB_24BIT, nullptr,
                      nullptr) != ORVSDI_STATUS_OK)
        return fail("ORVSDI_Decode failed");
    const std::u16string wide(path.begin(), path.end());
    if (ORVSDI_SaveRawToBMPFileW(&camera, raw.data(), wide.c_str(), nullptr, nullptr) != 0)
        return fail("ORVSDI_SaveRawToBMPFileW failed");
    std::ifstream file(path, std::ios::binary);
    const std::vector<unsigned char> bmp{std::istreambuf_iterator<char>(file), {}};
    // The size has to be compared first: std::equal below takes no end for the file's bytes and
    // would read past a shorter file.
    if (bmp.size() != kBmpHeaderSize + rows.size())
        return fail(path + " holds " + std::to_string(bmp.size()) + " bytes, not " +
                    std::to_string(kBmpHeaderSize + rows.size()));
    if (!std::equal(rows.begin(), rows.end(), bmp.begin() + kBmpHeaderSize))
        return fail(path + " does not hold the decoded rows");
    std::printf("saved %s (%zu bytes), equal to the decoded frame\n", path.c_str(), bmp.size());
    return true;
}

} // namespace

// Exits with 0 when the file matches, 1 when a step fails and 2 for wrong usage.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: decode_matches_bmp <file.bmp>\n");
        return 2;
    }
    // The comma matters: fail returns false, which as an exit code would be 0 and mean success.
    if (const size_t boards = board_count(); boards != 1)
        return fail(std::to_string(boards) + " boards listed, not one"), 1;
    Grabber grabber(ORVSDI_Init());
    if (!grabber)
        return fail("ORVSDI_Init failed"), 1;
    ORVSDI_CameraData camera;
    std::vector<unsigned char> raw;
    // decode_and_compare runs only after a good grab, as it needs both the camera data and the raw
    // frame filled there.
    return grab(grabber.get(), camera, raw) && decode_and_compare(camera, raw, argv[1]) ? 0 : 1;
}
