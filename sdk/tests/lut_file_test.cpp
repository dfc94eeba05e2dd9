/*
 * Writes and reads lookup table files through the SDK's narrow and wide calls and checks the text
 * format, the parsed entries and the status of each kind of failure. The tests start from an
 * identity table, so an entry that a call should leave alone is easy to tell from one it changed.
 * Files go into a temporary home created for each test. Reading is checked both on files the SDK
 * wrote itself and on hand-written text, where a bad line stops the read but keeps the entries
 * before it.
 */
#include "ORVSDI.h"
#include "velm/testsupport/testsupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

class LutFile : public ::testing::Test {
protected:
    velm::testsupport::TempHome home_{"sdk"};

    static ORVSDI_LUT identity() {
        ORVSDI_LUT lut;
        // An entry is laid out as blue, green, red, input, while a line of the file has the input
        // first and then red, green, blue.
        for (int i = 0; i < 256; ++i)
            lut.Entries[i] = {uint8_t(i), uint8_t(i), uint8_t(i), uint8_t(i)};
        return lut;
    }
    std::string write_text(const std::string& text) {
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the caller opens the file. Binary mode keeps the line ends exactly as the case
        // gives them.
        std::ofstream(home_.file("in.txt"), std::ios::binary) << text;
        return home_.file("in.txt");
    }
};

TEST_F(LutFile, IdentityTableIsWrittenAs260CrLfLines) {
    const ORVSDI_LUT lut = identity();
    ASSERT_EQ(ORVSDI_WriteLUTFileA(&lut, home_.file("id.txt").c_str()), 0);
    const std::string text = velm::testsupport::read_file(home_.file("id.txt"));
    std::vector<std::string> lines;
    size_t start = 0;
    // Each step moves start past one CR LF. Text after the last line end would leave start short
    // of the file size, which the next check catches.
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    EXPECT_EQ(start, text.size()) << "every line ends with CR LF";
    ASSERT_EQ(lines.size(), 260u);
    EXPECT_EQ(lines[0], "-- Velmora RGB Lookup Table File");
    EXPECT_EQ(lines[1].rfind("-- Created: ", 0), 0u);
    // The time differs from run to run, so only its length is compared. The text of asctime has a
    // fixed width for four-digit years.
    EXPECT_EQ(lines[1].size(), std::string("-- Created: Wed Jan 02 02:03:55 1980").size());
    EXPECT_EQ(lines[2], ""); // asctime's own line end
    EXPECT_EQ(lines[3], "-- Input,Output_R,Output_G,Output_B");
    EXPECT_EQ(lines[4], "0, 0, 0, 0");
    EXPECT_EQ(lines[259], "255, 255, 255, 255");
    EXPECT_EQ(text.find('\n'), text.find("\r\n") + 1);
}

TEST_F(LutFile, WrittenTableReadsBack) {
    ORVSDI_LUT lut = identity();
    // Each channel gets its own pattern, so swapped columns cannot pass. Entry 40 holds blue 280 -
    // 256 = 24, green 215 and red 13.
    for (int i = 0; i < 256; ++i)
        lut.Entries[i] = {uint8_t(i * 7), uint8_t(255 - i), uint8_t(i / 3), uint8_t(i)};
    const std::u16string name = home_.wide_file("round.txt");
    ASSERT_EQ(ORVSDI_WriteLUTFileW(&lut, name.c_str()), 0);
    // Starts as zeros, so the input numbers as well as the outputs have to come from the file.
    ORVSDI_LUT back{};
    ASSERT_EQ(ORVSDI_ReadLUTFileW(&back, name.c_str()), 0);
    EXPECT_EQ(std::memcmp(&back, &lut, sizeof lut), 0);
}

TEST_F(LutFile, ReadsEntriesAndRefusesBadLines) {
    // The entry itself takes 10 characters, so 245 spaces fill the line to exactly 255, the
    // longest one accepted.
    const std::string long_ok = "5, 1, 2, 3" + std::string(245, ' ');  // 255 characters
    const std::string too_long = "5, 1, 2, 3" + std::string(246, ' '); // 256 characters
    struct Case {
        const char* what;
        std::string text;
        BYTE status;
        std::vector<ORVSDI_LUTEntry> want; // entries that changed, as {B, G, R, input}
    };
    // Numbers follow the C prefixes: 0x10 is entry 16 and 010 is entry 8. Outputs keep their low
    // byte, so 257, 258 and 511 become 1, 2 and 255, but an input outside 0 to 255 is an error. In
    // the case with three numbers, entry 1 is stored and entry 3 is never reached.
    const Case cases[] = {
        {"hexadecimal", "0x10, 1, 2, 3\r\n", 0, {{3, 2, 1, 16}}},
        {"octal", "010,1,2,3", 0, {{3, 2, 1, 8}}},
        {"comment after entry", "7, 1, 2, 3 -- seven\r\n", 0, {{3, 2, 1, 7}}},
        {"indented, blank and comment lines",
         "-- head\r\n\r\n   \r\n\t  9 , 4 , 5 , 6\r\n  -- tail\r\n",
         0,
         {{6, 5, 4, 9}}},
        {"outputs kept as bytes", "1, 257, 258, 511\r\n", 0, {{255, 2, 1, 1}}},
        {"255-character line", long_ok + "\r\n", 0, {{3, 2, 1, 5}}},
        {"three numbers", "1, 1, 1, 1\r\n2, 2, 2\r\n3, 3, 3, 3\r\n", 255, {{1, 1, 1, 1}}},
        {"letters", "abc\r\n", 255, {}},
        {"overlong line is not split",
         "1, 1, 1, 1\r\n" + too_long + "\r\n4, 4, 4, 4\r\n",
         255,
         {{1, 1, 1, 1}}},
        {"overlong last line", too_long, 255, {}},
        {"input above 255", "256, 1, 2, 3\r\n", 255, {}},
        {"negative input", "-1, 1, 2, 3\r\n", 255, {}},
    };
    for (const Case& c : cases) {
        // Both tables start as the identity, so the comparison also proves that entries the text
        // does not name, or names after a bad line, stay as they were.
        ORVSDI_LUT lut = identity();
        ORVSDI_LUT want = identity();
        for (const ORVSDI_LUTEntry& e : c.want)
            want.Entries[e.Input] = e;
        EXPECT_EQ(ORVSDI_ReadLUTFileA(&lut, write_text(c.text).c_str()), c.status) << c.what;
        EXPECT_EQ(std::memcmp(&lut, &want, sizeof lut), 0) << c.what;
    }
}

TEST_F(LutFile, OpenAndWriteFailuresReturn255) {
    ORVSDI_LUT lut = identity();
    EXPECT_EQ(ORVSDI_ReadLUTFileA(&lut, home_.file("missing.txt").c_str()), 255);
    EXPECT_EQ(ORVSDI_WriteLUTFileA(&lut, home_.file("no/such/dir.txt").c_str()), 255);
    // This device opens normally and fails on writing, so the status here comes from the write and
    // not from the open.
    EXPECT_EQ(ORVSDI_WriteLUTFileA(&lut, "/dev/full"), 255); // a full disk
    EXPECT_EQ(ORVSDI_WriteLUTFileW(&lut, u"/dev/full"), 255);
}

TEST_F(LutFile, NullArgumentsReturnOne) {
    ORVSDI_LUT lut{};
    // Status 1 keeps a missing argument apart from the 255 of a file that cannot be used.
    EXPECT_EQ(ORVSDI_ReadLUTFileW(nullptr, u"x"), 1);
    EXPECT_EQ(ORVSDI_ReadLUTFileW(&lut, nullptr), 1);
    EXPECT_EQ(ORVSDI_ReadLUTFileA(nullptr, "x"), 1);
    EXPECT_EQ(ORVSDI_ReadLUTFileA(&lut, nullptr), 1);
    EXPECT_EQ(ORVSDI_WriteLUTFileW(nullptr, u"x"), 1);
    EXPECT_EQ(ORVSDI_WriteLUTFileW(&lut, nullptr), 1);
    EXPECT_EQ(ORVSDI_WriteLUTFileA(nullptr, "x"), 1);
    EXPECT_EQ(ORVSDI_WriteLUTFileA(&lut, nullptr), 1);
}

TEST_F(LutFile, DriveLetterNamesLiveUnderTheHome) {
    const ORVSDI_LUT lut = identity();
    // The literal is split because a hexadecimal escape takes in every hex digit that follows, and
    // the b of "ble" is one.
    ASSERT_EQ(ORVSDI_WriteLUTFileA(&lut, "c:\\t\xC3\xA4"
                                         "ble.txt"),
              0); // UTF-8 "täble"
    EXPECT_TRUE(std::filesystem::exists(home_.path() / "drive_c" /
                                        "t\xC3\xA4"
                                        "ble.txt"));
    ORVSDI_LUT back{};
    // Written by the narrow call from UTF-8 and read by the wide call from UTF-16: both spellings
    // must lead to the same file.
    EXPECT_EQ(ORVSDI_ReadLUTFileW(&back, u"c:\\t\u00E4ble.txt"), 0);
    EXPECT_EQ(std::memcmp(&back, &lut, sizeof lut), 0);
}

} // namespace
