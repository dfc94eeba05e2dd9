// The SDK's log options from the registry, and the log they open.
#include "identity/log_site.h"
#include "identity/static_init.h"
#include "velm/testsupport/testsupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace orvsdi;

// The home is a member, so each test gets its own, and TearDown closes the key while that home
// still exists.
class LogOptionsTest : public ::testing::Test {
protected:
    velm::testsupport::TempHome home_{"sdk"};

    void TearDown() override {
        if (key_)
            RegCloseKey(key_);
    }
    HKEY key() {
        // Created on first use, so a test that writes no value leaves the key absent.
        // NoKeyOpensNoLog depends on that.
        if (!key_) {
            EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Bramel\\ORVSDI\\SDK\\Log", 0,
                                      nullptr, 0, KEY_ALL_ACCESS, nullptr, &key_, nullptr),
                      ERROR_SUCCESS);
        }
        return key_;
    }
    void set_dword(const WCHAR* name, DWORD value) {
        RegSetValueExW(key(), name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                       sizeof(value));
    }
    void set_text(const WCHAR* name, const std::u16string& text) {
        // The registry takes the size in bytes with the terminator counted: "3" is passed as 4
        // bytes.
        RegSetValueExW(key(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                       static_cast<DWORD>((text.size() + 1) * sizeof(WCHAR)));
    }

    HKEY key_ = nullptr;
};

TEST_F(LogOptionsTest, NoKeyOpensNoLog) {
    // The capture has to start before CStaticInit is constructed, because the messages compared
    // below are written while it opens the log.
    velm::testsupport::DebugCapture debugger;
    {
        CStaticInit init;
        EXPECT_EQ(
            init.options().sys_detail + init.options().file_detail + init.options().ide_detail, 0u);
        EXPECT_FALSE(init.options().has_log_dir);
        EXPECT_FALSE(log::record_needed(log::kError));
    }
    // The whole text is compared after init is destroyed, so an extra message from opening or
    // closing would fail too. Error 2 is ERROR_FILE_NOT_FOUND.
    EXPECT_EQ(debugger.text(),
              "Open registry key\n"
              "RegOpenKeyEx(\"\\Software\\Bramel\\ORVSDI\\SDK\\Log\") failed (2)\n");
}

TEST_F(LogOptionsTest, MissingThresholdIsSeven) {
    set_dword(u"SysOutDetail", 3);
    set_dword(u"FileSeverityThrsh", 2);
    // One output has a detail without a threshold and another a threshold without a detail, so
    // each value must be read on its own.
    const LogOptions options = read_log_options();
    EXPECT_EQ(options.sys_detail, 3u);
    EXPECT_EQ(options.sys_threshold, 7u);
    EXPECT_EQ(options.file_threshold, 2u);
    EXPECT_EQ(options.ide_threshold, 7u);
}

TEST_F(LogOptionsTest, ValuesOfAnotherTypeKeepTheirDefaults) {
    set_text(u"IdeOutDetail", u"3");
    const DWORD64 wide = 2;
    // The 64-bit 2 starts with the same bytes as a DWORD 2. A reader that ignored the type could
    // report 2 here instead of the default 7.
    RegSetValueExW(key(), u"IdeSeverityThrsh", 0, REG_QWORD, reinterpret_cast<const BYTE*>(&wide),
                   sizeof(wide));
    set_dword(u"LogDir", 1);
    const LogOptions options = read_log_options();
    EXPECT_EQ(options.ide_detail, 0u);
    EXPECT_EQ(options.ide_threshold, 7u);
    EXPECT_FALSE(options.has_log_dir);
}

TEST_F(LogOptionsTest, LogDirectoryUpToItsBuffer) {
    set_text(u"LogDir", u"c:\\logs");
    EXPECT_EQ(read_log_options().log_dir, u"c:\\logs");
    // 259 characters and the terminator make 520 bytes, the longest text accepted. One character
    // more is refused as a whole, not cut short.
    set_text(u"LogDir", std::u16string(259, u'd'));
    EXPECT_EQ(read_log_options().log_dir, std::u16string(259, u'd'));
    set_text(u"LogDir", std::u16string(260, u'd')); // 522 bytes with the terminator
    EXPECT_FALSE(read_log_options().has_log_dir);
}

TEST_F(LogOptionsTest, DebuggerOutputWithItsThreshold) {
    set_dword(u"IdeOutDetail", 1);
    set_dword(u"IdeSeverityThrsh", 2);
    velm::testsupport::DebugCapture debugger;
    CStaticInit init;
    ASSERT_TRUE(init.log_opened());
    const log::Site site{log::kGroupInit, "LogOptionsTest", log::kUnitInit, 1};
    log::record(site, log::kTrace, 0, u"below the threshold");
    log::record(site, log::kNotice, 0, u"notice %d", 7);
    EXPECT_FALSE(debugger.contains(u"below the threshold"));
    EXPECT_TRUE(debugger.contains(u"notice 7")) << debugger.text();
}

} // namespace
