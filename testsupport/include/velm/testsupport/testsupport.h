// What the test suites share. Three libraries, each with its header here:
// - velm_testsupport (this header): a temporary VELMORA_HOME, the debugger output captured,
//   another program run with its output collected, a file's bytes. Any suite links it, and so
//   do the fuzz targets.
// - velm_machine_test (machine_test.h): a machine of stepped boards booted in the kernel layer
//   with the real driver, and the GoogleTest fixture of a suite that boots one (with a home and
//   the debugger output). A suite on the card links it; it brings velm_testsupport, the kernel
//   layer and the simulated card.
// - velm_avi_judge (avi_judge.h): AVI files judged with ffprobe, ffmpeg and a walk of their
//   chunks. It needs nothing of the media layer.
// A GUI suite's fixture derives from velm::ui::testing::GuiTest and holds a TempHome and a
// TestMachine as members, declared in that order.
#pragma once

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace velm::testsupport {

// A fresh VELMORA_HOME (an empty registry and drive C:) for the life of the object: the
// directory /tmp/velm_<tag>_XXXXXX, removed with everything in it at the end. Throws when the
// directory cannot be made.
class TempHome {
public:
    explicit TempHome(std::string_view tag = "test");
    ~TempHome();
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // A file in the directory, as a narrow and as a wide path.
    std::string file(std::string_view name) const;
    std::u16string wide_file(std::string_view name) const;

private:
    std::filesystem::path path_;
};

// Collects what the process writes to the debugger output while it lives, and waits for texts
// to appear in it.
class DebugCapture {
public:
    DebugCapture();
    ~DebugCapture();
    DebugCapture(const DebugCapture&) = delete;
    DebugCapture& operator=(const DebugCapture&) = delete;

    size_t count(std::u16string_view needle) const;
    bool contains(std::u16string_view needle) const { return count(needle) > 0; }
    // Waits until the text appeared at least n times in all.
    bool wait_count(std::u16string_view needle, size_t n,
                    std::chrono::milliseconds timeout = std::chrono::seconds(20));
    // The text so far, with characters outside ASCII as '?'.
    std::string text() const;
    std::u16string wide_text() const;
    void clear();
    // What was written since the last take, no longer kept.
    std::u16string take();

private:
    size_t count_locked(std::u16string_view needle) const;

    mutable std::mutex lock_;
    std::condition_variable changed_;
    std::u16string text_;
};

struct ProcessResult {
    int status = -1; // exit status; -1 when it could not run or did not exit
    std::string out, err;
};
// Runs argv[0] (found on PATH) with the arguments as given, no shell, its input empty.
ProcessResult run_process(const std::vector<std::string>& argv);

// The bytes of a file; empty when it cannot be read.
std::string read_file(const std::filesystem::path& file);

} // namespace velm::testsupport
