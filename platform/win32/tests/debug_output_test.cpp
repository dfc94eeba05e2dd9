/*
 * Checks where debug output text goes: to an in-process capture callback and to the place named by
 * VELMORA_DEBUG_OUTPUT, which can be a file, stderr or, when unset, nothing. The fixture installs
 * the capture and chooses a scratch file, and each test sets the variable before it emits text.
 * The variable is followed as it changes between calls, so a test can switch sinks half-way
 * through.
 */
#include <windows.h>
#include "velm/win32/debug_output.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

using namespace velm::win32;

namespace {

// Captures the sink in-process and points VELMORA_DEBUG_OUTPUT at a scratch place.
class DebugOutput : public ::testing::Test {
protected:
    void SetUp() override {
        // The callback holds this fixture's pointer, so TearDown has to clear it before the
        // fixture is destroyed.
        set_debug_output_capture([this](std::u16string_view text) { captured_ += text; });
        // The process id keeps test processes that run side by side from sharing a file.
        file_ = std::filesystem::temp_directory_path() /
                ("velm-debug-output-" + std::to_string(getpid()) + ".txt");
        std::filesystem::remove(file_);
    }
    void TearDown() override {
        set_debug_output_capture({});
        unsetenv("VELMORA_DEBUG_OUTPUT");
        std::filesystem::remove(file_);
    }
    std::string file_text() {
        std::ifstream in(file_, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    std::u16string captured_;
    std::filesystem::path file_;
};

TEST_F(DebugOutput, CaptureSeesWideNarrowAndLayerText) {
    unsetenv("VELMORA_DEBUG_OUTPUT");
    OutputDebugStringW(u"CVelmStream->GetFormat->start\r\n");
    OutputDebugStringA("Open registry key\n");
    debug_output_narrow("VelmEvtDeviceAdd: Grüße\n");
    // Null text adds nothing to the capture and does not crash.
    OutputDebugStringW(nullptr);
    OutputDebugStringA(nullptr);
    EXPECT_EQ(captured_,
              u"CVelmStream->GetFormat->start\r\nOpen registry key\nVelmEvtDeviceAdd: Grüße\n");
}

TEST_F(DebugOutput, FileSinkAppendsUtf8) {
    { std::ofstream(file_) << "earlier\n"; }
    setenv("VELMORA_DEBUG_OUTPUT", file_.c_str(), 1);
    OutputDebugStringW(u"\u00c4rger \U0001F600\n");
    OutputDebugStringA("narrow\n");
    // Earlier content survives because the sink appends. U+00C4 becomes two UTF-8 bytes, and the
    // surrogate pair of U+1F600 becomes one four-byte sequence, not two three-byte ones.
    EXPECT_EQ(file_text(), "earlier\n\xC3\x84rger \xF0\x9F\x98\x80\nnarrow\n");

    auto other = file_;
    other += ".2";
    setenv("VELMORA_DEBUG_OUTPUT", other.c_str(), 1); // a changed setting takes effect
    OutputDebugStringA("moved\n");
    // The first file must not have received the text sent after the switch.
    EXPECT_EQ(file_text(), "earlier\n\xC3\x84rger \xF0\x9F\x98\x80\nnarrow\n");
    std::ifstream moved(other);
    std::string line;
    std::getline(moved, line);
    EXPECT_EQ(line, "moved");
    std::filesystem::remove(other);
    OutputDebugStringA("again\n"); // a removed file is created anew
    std::ifstream again(other);
    std::getline(again, line);
    EXPECT_EQ(line, "again");
    std::filesystem::remove(other);
}

TEST_F(DebugOutput, StderrSinkAndNoSink) {
    // The word stderr selects the stream and is not taken as a file name.
    setenv("VELMORA_DEBUG_OUTPUT", "stderr", 1);
    testing::internal::CaptureStderr();
    OutputDebugStringW(u"to stderr\n");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "to stderr\n");

    unsetenv("VELMORA_DEBUG_OUTPUT");
    testing::internal::CaptureStderr();
    OutputDebugStringW(u"nowhere\n");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(std::filesystem::exists(file_));
}

} // namespace
