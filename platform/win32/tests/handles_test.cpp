/*
 * Tests handle lifetime, text conversion and path mapping. The handle tests insert an object that
 * counts its last-close callback, then close handles and compare the counter. The text and path
 * tests compare results with fixed expectations, the path test after pointing an environment
 * variable at its own root.
 */
#include <windows.h>
#include "velm/win32/object.h"
#include "velm/win32/paths.h"
#include "velm/win32/text.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace velm::win32;

namespace {

// The counter is borrowed, so it must outlive the last open handle to the object.
struct Counted : Object {
    int* closed;
    explicit Counted(int* c) : closed(c) {}
    void on_last_handle_closed() override { ++*closed; }
};

// Closing the original leaves the object reachable through the duplicate, so the counter stays 0
// until the second close makes it 1.
TEST(Handles, LastHandleCloseRunsOnceAfterDuplicates) {
    int closed = 0;
    HANDLE h = insert_handle(std::make_shared<Counted>(&closed));
    ASSERT_NE(h, nullptr);
    HANDLE dup = nullptr;
    ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), h, GetCurrentProcess(), &dup, 0, FALSE,
                                DUPLICATE_SAME_ACCESS));
    EXPECT_NE(dup, h);
    EXPECT_TRUE(CloseHandle(h));
    EXPECT_EQ(closed, 0);
    EXPECT_TRUE(lookup_handle(dup));
    EXPECT_TRUE(CloseHandle(dup));
    EXPECT_EQ(closed, 1);
}

TEST(Handles, BadHandlesFailWithInvalidHandle) {
    for (HANDLE h : {HANDLE(nullptr), INVALID_HANDLE_VALUE, HANDLE(uintptr_t(0x7ff0))}) {
        // Clears the error so that one left by the previous handle cannot satisfy the check.
        SetLastError(0);
        EXPECT_FALSE(CloseHandle(h));
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    }
    int closed = 0;
    HANDLE h = insert_handle(std::make_shared<Counted>(&closed));
    ASSERT_TRUE(CloseHandle(h));
    EXPECT_FALSE(CloseHandle(h)); // closed handles are never reused
}

TEST(Text, Utf8RoundTripAndInvalidInput) {
    std::u16string s = u"c:\\Grüße\\\U0001F600.log";
    EXPECT_EQ(to_utf16(to_utf8(s)), s);
    // The literal is split because a is a hex digit and would otherwise join the \xff escape.
    EXPECT_EQ(to_utf16("\xff" "a"), u"\uFFFDa");
    // A lone surrogate has no UTF-8 form and becomes U+FFFD, the bytes EF BF BD.
    EXPECT_EQ(to_utf8(u"\xD800x"), "\xEF\xBF\xBDx");
}

TEST(Paths, WindowsPathsMapUnderDriveC) {
    // Must be set before map_path runs, since the expected drive_c folder lies under this
    // directory.
    setenv("VELMORA_HOME", "/tmp/velm-paths-test", 1);
    auto c = std::filesystem::path("/tmp/velm-paths-test/drive_c");
    struct Case {
        const char* in;
        std::filesystem::path out;
    } cases[] = {
        {"c:\\velmkd.log", c / "velmkd.log"},
        {"C:/a\\b.txt", c / "a/b.txt"},
        {"\\??\\c:\\velmkd.log", c / "velmkd.log"},
        {"/var/tmp/x", "/var/tmp/x"},
        {"rel\\dir", "rel/dir"},
    };
    for (auto& tc : cases)
        EXPECT_EQ(map_path(std::string_view(tc.in)), tc.out) << tc.in;
    // A failed EXPECT does not leave the test, so the variable is removed even after a mismatch.
    unsetenv("VELMORA_HOME");
}

} // namespace
