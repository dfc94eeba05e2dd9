// Shared fixture of the logging tests: a fresh engine table, a temporary VELMORA_HOME that is
// also the current directory, a fixed clock and a capture of the debugger output.
#pragma once

#include "engine_table.h"
#include "TalLog.h"

#include <windows.h>

#include "velm/win32/clock.h"
#include "velm/win32/debug_output.h"
#include "velm/win32/text.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

namespace tallog::test {

inline constexpr DWORD kSdkLog = 0x5141524E;

inline SYSTEMTIME LocalTime(WORD year, WORD month, WORD day, WORD hour = 7, WORD minute = 8,
                            WORD second = 9, WORD milliseconds = 45) {
    SYSTEMTIME time{};
    time.wYear = year;
    time.wMonth = month;
    time.wDay = day;
    time.wHour = hour;
    time.wMinute = minute;
    time.wSecond = second;
    time.wMilliseconds = milliseconds;
    return time;
}

inline std::vector<std::u16string> Split(std::u16string_view text, std::u16string_view separator) {
    std::vector<std::u16string> parts;
    size_t start = 0;
    for (size_t end; (end = text.find(separator, start)) != std::u16string_view::npos;
         start = end + separator.size())
        parts.emplace_back(text.substr(start, end - start));
    if (start < text.size())
        parts.emplace_back(text.substr(start));
    return parts;
}

// The raw bytes of a file.
inline std::string ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// UTF-16LE bytes as text (the byte-order mark, if any, stays as U+FEFF).
inline std::u16string DecodeUtf16(const std::string& bytes) {
    std::u16string text;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        text += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                      (static_cast<unsigned char>(bytes[i + 1]) << 8));
    return text;
}

// A record as the SDK fills one, with the time text and date of the clock, written to the log.
inline int WriteRecord(DWORD handle, DWORD severity, const WCHAR* message) {
    TLOwnLogRecord record{};
    record.dwSeverity = severity;
    record.dwCode = 0;
    record.dwProcessId = GetCurrentProcessId();
    record.dwThreadId = GetCurrentThreadId();
    char* time = TLGetTimeStr(&record);
    record.lpszTime = time;
    record.lpszMessage = message;
    const int result = TLOwnLogOutput(handle, &record);
    TLDestroyInternalStr(&time, nullptr);
    return result;
}

// Every text sent to the debugger, one entry per call.
class DebugCapture {
public:
    DebugCapture() {
        velm::win32::set_debug_output_capture([this](std::u16string_view text) {
            std::lock_guard lock(m_lock);
            m_pieces.emplace_back(text);
        });
    }
    ~DebugCapture() { velm::win32::set_debug_output_capture({}); }

    std::u16string Text() {
        std::lock_guard lock(m_lock);
        std::u16string text;
        for (const auto& piece : m_pieces)
            text += piece;
        return text;
    }
    // The record texts, without the "\n" written after each.
    std::vector<std::u16string> Records() {
        std::lock_guard lock(m_lock);
        std::vector<std::u16string> records;
        for (const auto& piece : m_pieces)
            if (piece != u"\n")
                records.push_back(piece);
        return records;
    }

private:
    std::mutex m_lock;
    std::vector<std::u16string> m_pieces;
};

class LogTest : public ::testing::Test {
protected:
    void SetUp() override {
        EngineTable::Instance().Clear();
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(name.begin(), name.end(), '/', '_');
        m_home = std::filesystem::temp_directory_path() /
                 ("tallog-" + std::to_string(::getpid()) + "-" + name);
        std::filesystem::remove_all(m_home);
        std::filesystem::create_directories(m_home);
        m_oldDirectory = std::filesystem::current_path();
        std::filesystem::current_path(m_home);
        ::setenv("VELMORA_HOME", m_home.c_str(), 1);
        SetClock(LocalTime(2026, 3, 5));
    }

    void TearDown() override {
        EngineTable::Instance().Clear();
        velm::win32::set_clock_override(std::nullopt);
        std::filesystem::current_path(m_oldDirectory);
        std::filesystem::remove_all(m_home);
    }

    static void SetClock(const SYSTEMTIME& time) {
        ASSERT_TRUE(velm::win32::set_clock_override(time, velm::win32::ClockMode::fixed));
    }

    const std::filesystem::path& Home() const { return m_home; }
    std::u16string HomeW() const { return velm::win32::to_utf16(m_home.string()); }

private:
    std::filesystem::path m_home;
    std::filesystem::path m_oldDirectory;
};

} // namespace tallog::test
