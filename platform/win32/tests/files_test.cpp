#include <windows.h>
#include <shlobj.h>
#include "velm/win32/paths.h"
#include "velm/win32/text.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

using namespace velm::win32;
namespace fs = std::filesystem;

namespace {

// Each test works in a fresh VELMORA_HOME; C:\ is its drive_c directory.
class Files : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/velm-files-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        home_ = pattern;
        setenv("VELMORA_HOME", pattern, 1);
        // Remembered because some tests change the current directory of the whole process.
        cwd_ = fs::current_path();
        fs::create_directories(home_ / "drive_c");
    }
    void TearDown() override {
        // A test may have left the current directory below home_, so it moves back before that
        // tree is removed. Otherwise the next test would start in a directory that no longer
        // exists.
        fs::current_path(cwd_);
        unsetenv("VELMORA_HOME");
        fs::remove_all(home_);
    }

    // Builds the host path without using map_path, so that the checks do not depend on the mapping
    // they test.
    fs::path c(const std::string& relative) const { return home_ / "drive_c" / relative; }

    void write(const fs::path& path, const std::string& text) { std::ofstream(path) << text; }

    fs::path home_;
    fs::path cwd_;
};

// Closes its handle at the end of the scope, also when an ASSERT leaves the test early. Code that
// closes the handle sooner must set h to INVALID_HANDLE_VALUE, or the destructor closes it a
// second time.
struct Handle {
    HANDLE h;
    explicit Handle(HANDLE handle) : h(handle) {}
    ~Handle() {
        if (h != INVALID_HANDLE_VALUE)
            CloseHandle(h);
    }
    bool valid() const { return h != INVALID_HANDLE_VALUE; }
};

// Returns the raw handle, which the caller has to wrap or close.
HANDLE open(const WCHAR* name, DWORD access, DWORD share, DWORD disposition, DWORD flags = 0) {
    return CreateFileW(name, access, share, nullptr, disposition, flags | FILE_ATTRIBUTE_NORMAL,
                       nullptr);
}

TEST_F(Files, CreationDispositionsAndTheirLastErrors) {
    // Two dispositions succeed and still report an error code: CREATE_ALWAYS and OPEN_ALWAYS set
    // ERROR_ALREADY_EXISTS when the file was there. That code is how a caller learns whether the
    // file is new.
    struct Case {
        DWORD disposition;
        bool exists;
        bool opens;
        DWORD error;
        uintmax_t size_after; // of a 3-byte file
    } cases[] = {
        {CREATE_NEW, true, false, ERROR_FILE_EXISTS, 3},
        {CREATE_NEW, false, true, ERROR_SUCCESS, 0},
        {CREATE_ALWAYS, true, true, ERROR_ALREADY_EXISTS, 0},
        {CREATE_ALWAYS, false, true, ERROR_SUCCESS, 0},
        {OPEN_EXISTING, true, true, ERROR_SUCCESS, 3},
        {OPEN_EXISTING, false, false, ERROR_FILE_NOT_FOUND, 0},
        {OPEN_ALWAYS, true, true, ERROR_ALREADY_EXISTS, 3},
        {OPEN_ALWAYS, false, true, ERROR_SUCCESS, 0},
        {TRUNCATE_EXISTING, true, true, ERROR_SUCCESS, 0},
        {TRUNCATE_EXISTING, false, false, ERROR_FILE_NOT_FOUND, 0},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(testing::Message()
                     << "disposition " << tc.disposition << " exists " << tc.exists);
        // The handle of the previous round is closed by now, so the file can be removed and each
        // row starts from a known state.
        fs::remove(c("f.txt"));
        if (tc.exists)
            write(c("f.txt"), "abc");
        // A non-zero start value proves that a successful open sets the last error to
        // ERROR_SUCCESS itself.
        SetLastError(12345);
        Handle file(open(u"C:\\f.txt", GENERIC_READ | GENERIC_WRITE, 0, tc.disposition));
        EXPECT_EQ(file.valid(), tc.opens);
        EXPECT_EQ(GetLastError(), tc.error);
        // When a missing file was not created there is nothing to measure, and file_size would
        // throw.
        if (tc.opens || tc.exists) {
            EXPECT_EQ(fs::file_size(c("f.txt")), tc.size_after);
        }
    }
    // A missing parent directory is a different error from a missing file, and CREATE_NEW does not
    // create the parent.
    for (DWORD disposition : {DWORD(OPEN_EXISTING), DWORD(CREATE_NEW)}) {
        Handle file(open(u"C:\\missing\\f.txt", GENERIC_READ, 0, disposition));
        EXPECT_FALSE(file.valid());
        EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));
    }
    // Zero is none of the five dispositions, so the argument is rejected before the file matters.
    Handle bad(open(u"C:\\f.txt", GENERIC_READ, 0, 0));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}

TEST_F(Files, ShareModesBetweenHandles) {
    write(c("log.txt"), "x");
    constexpr DWORD R = GENERIC_READ, W = GENERIC_WRITE, SR = FILE_SHARE_READ,
                    SW = FILE_SHARE_WRITE;
    // Sharing is checked both ways: the second open's access must be allowed by the first handle's
    // share mode, and the first handle's access by the second's share mode. In the fourth row the
    // first handle shares everything asked of it, but the second does not tolerate the existing
    // writer.
    struct Case {
        DWORD access1, share1, access2, share2;
        bool second_opens;
    } cases[] = {
        {R | W, SR | SW, R | W, SR | SW, true}, // the log file's way
        {R, SR, R, SR, true},
        {R, SR, W, SR | SW, false}, // first does not share writing
        {W, SR | SW, R, SR, false}, // second does not share the first's writing
        {R, 0, R, SR, false},
        {0, 0, R | W, 0, true}, // attribute-only opens take no part
    };
    for (const auto& tc : cases) {
        // Both handles close at the end of each round, so no row is affected by the one before.
        Handle first(open(u"C:\\log.txt", tc.access1, tc.share1, OPEN_EXISTING));
        ASSERT_TRUE(first.valid());
        Handle second(open(u"C:\\log.txt", tc.access2, tc.share2, OPEN_EXISTING));
        EXPECT_EQ(second.valid(), tc.second_opens) << tc.access1 << " " << tc.share1;
        if (!tc.second_opens) {
            EXPECT_EQ(GetLastError(), DWORD(ERROR_SHARING_VIOLATION));
        }
    }
    {
        // Reading and writing are shared but deleting is not, so DeleteFileW is refused while the
        // file is held.
        Handle held(open(u"C:\\log.txt", R, SR | SW, OPEN_EXISTING));
        HANDLE dup = nullptr;
        ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), held.h, GetCurrentProcess(), &dup, 0,
                                    FALSE, DUPLICATE_SAME_ACCESS));
        EXPECT_FALSE(DeleteFileW(u"C:\\log.txt"));
        EXPECT_EQ(GetLastError(), DWORD(ERROR_SHARING_VIOLATION));
        CloseHandle(held.h);
        // Keeps the wrapper from closing the handle again at the end of the block.
        held.h = INVALID_HANDLE_VALUE;
        EXPECT_FALSE(DeleteFileW(u"C:\\log.txt")); // the duplicate still holds the file
        CloseHandle(dup);
    }
    // Works only now that the last handle to the open file is gone.
    EXPECT_TRUE(DeleteFileW(u"C:\\log.txt"));
    EXPECT_FALSE(fs::exists(c("log.txt")));
}

TEST_F(Files, ReadWriteAndFilePointer) {
    Handle file(open(u"C:\\data.bin", GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS));
    ASSERT_TRUE(file.valid());
    DWORD done = 0;
    ASSERT_TRUE(WriteFile(file.h, "hello world", 11, &done, nullptr));
    EXPECT_EQ(done, 11u);
    EXPECT_EQ(SetFilePointer(file.h, 6, nullptr, FILE_BEGIN), 6u);
    char text[16] = {};
    // Asks for 16 bytes where five are left. A short read counts as success, and done tells how
    // many bytes are valid.
    ASSERT_TRUE(ReadFile(file.h, text, sizeof text, &done, nullptr));
    EXPECT_EQ(std::string(text, done), "world");
    ASSERT_TRUE(ReadFile(file.h, text, sizeof text, &done, nullptr)); // at the end
    EXPECT_EQ(done, 0u);
    // Five back from the end of an 11-byte file is position 6.
    EXPECT_EQ(SetFilePointer(file.h, -5, nullptr, FILE_END), 6u);
    // From position 6 this would land at -1. The call fails and the pointer stays where it was, as
    // the query for the current position below confirms.
    EXPECT_EQ(SetFilePointer(file.h, -7, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NEGATIVE_SEEK));

    // Past 4 GiB only with the high part; the file grows sparse.
    EXPECT_EQ(SetFilePointer(file.h, 0, nullptr, FILE_CURRENT), 6u);
    // The high part counts units of 4 GiB, so the target is 1 * 4294967296 + 10. The variable is
    // also an output and receives the high part of the new position.
    LONG high = 1;
    EXPECT_EQ(SetFilePointer(file.h, 10, &high, FILE_BEGIN), 10u);
    EXPECT_EQ(high, 1);
    // Sets the file's size to the current pointer, which here extends it past 4 GiB without
    // writing data.
    ASSERT_TRUE(SetEndOfFile(file.h));
    DWORD size_high = 0;
    EXPECT_EQ(GetFileSize(file.h, &size_high), 10u);
    EXPECT_EQ(size_high, 1u);
    // The end lies beyond 32 bits and there is no high part to return it in, so the call fails
    // instead of giving a cut-off position.
    EXPECT_EQ(SetFilePointer(file.h, 0, nullptr, FILE_END), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    LARGE_INTEGER to{}, at{};
    to.QuadPart = 11;
    // This form carries the whole 64-bit position, and the following SetEndOfFile cuts the file
    // back to 11 bytes.
    ASSERT_TRUE(SetFilePointerEx(file.h, to, &at, FILE_BEGIN));
    ASSERT_TRUE(SetEndOfFile(file.h));
    LARGE_INTEGER size{};
    ASSERT_TRUE(GetFileSizeEx(file.h, &size));
    EXPECT_EQ(size.QuadPart, 11);
    EXPECT_TRUE(FlushFileBuffers(file.h));
    EXPECT_EQ(GetFileType(file.h), DWORD(FILE_TYPE_DISK));

    Handle reader(
        open(u"C:\\data.bin", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING));
    EXPECT_FALSE(reader.valid()); // the writer shares nothing
    CloseHandle(file.h);
    // The next open can succeed only because the exclusive writer is closed here.
    file.h = INVALID_HANDLE_VALUE;
    Handle read_only(open(u"C:\\data.bin", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING));
    // Rights belong to the handle: opened for reading only, it can neither write nor change the
    // size, whatever the host file permits.
    EXPECT_FALSE(WriteFile(read_only.h, "x", 1, &done, nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    EXPECT_FALSE(SetEndOfFile(read_only.h));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
}

TEST_F(Files, OverlappedHandlesUseTheRecordsOffset) {
    write(c("frames.raw"), "0123456789");
    Handle file(open(u"C:\\frames.raw", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                     OPEN_EXISTING, FILE_FLAG_OVERLAPPED));
    ASSERT_TRUE(file.valid());
    OVERLAPPED ov{};
    // The read starts at the record's offset and not at a file pointer, so three bytes from 4 are
    // "456".
    ov.Offset = 4;
    // A manual-reset event that starts unsignalled, so finding it signalled below proves that the
    // read set it. The wait does not reset it.
    ov.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    char text[4] = {};
    DWORD done = 0;
    ASSERT_TRUE(ReadFile(file.h, text, 3, &done, &ov));
    EXPECT_EQ(WaitForSingleObject(ov.hEvent, 0), WAIT_OBJECT_0); // completed at once
    CloseHandle(ov.hEvent);
    // The record is used again below, so it must not keep the closed event handle.
    ov.hEvent = nullptr;
    EXPECT_EQ(std::string(text, 3), "456");
    // Internal holds the status, 0 for success, and InternalHigh the number of bytes transferred.
    EXPECT_EQ(ov.Internal, 0u);
    EXPECT_EQ(ov.InternalHigh, 3u);
    // Offset 10 is exactly the end of the file. An overlapped read fails there with
    // ERROR_HANDLE_EOF, whereas a plain read succeeds with zero bytes.
    ov.Offset = 10;
    EXPECT_FALSE(ReadFile(file.h, text, 3, &done, &ov));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_HANDLE_EOF));
    EXPECT_FALSE(ReadFile(file.h, text, 3, &done, nullptr)); // overlapped needs the record
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    ov.Offset = ov.OffsetHigh = 0xFFFFFFFF; // append
    // The byte count pointer may be null because the record reports the count. The two bytes go
    // after the existing ten, giving 12.
    ASSERT_TRUE(WriteFile(file.h, "ab", 2, nullptr, &ov));
    EXPECT_EQ(fs::file_size(c("frames.raw")), 12u);
}

TEST_F(Files, PathsMapToDriveCAndResolveAgainstTheCurrentDirectory) {
    // Creates both levels in one call, although C:\work does not exist yet.
    ASSERT_EQ(SHCreateDirectoryExW(nullptr, u"C:\\work\\sub", nullptr), ERROR_SUCCESS);
    ASSERT_TRUE(SetCurrentDirectoryW(u"C:\\work"));
    WCHAR buffer[MAX_PATH];
    // On success the length leaves out the terminator: C:\work is seven characters.
    EXPECT_EQ(GetCurrentDirectoryW(MAX_PATH, buffer), 7u);
    EXPECT_EQ(std::u16string(buffer), u"C:\\work");

    {
        // The .. cancels sub, so the file lands directly in the current directory. The inner block
        // closes it straight away.
        Handle file(open(u"sub\\..\\rel.txt", GENERIC_WRITE, 0, CREATE_NEW));
        EXPECT_TRUE(file.valid());
    }
    EXPECT_TRUE(fs::exists(c("work/rel.txt")));

    WCHAR* name = nullptr;
    const std::u16string expected = u"C:\\work\\sub\\x.log";
    // With no buffer, or one that is too small, the result is the size needed including the
    // terminator, here 17 + 1. On success it is the length without it, so a result below the
    // buffer size means the text was stored.
    EXPECT_EQ(GetFullPathNameW(u"sub/./x.log", 0, nullptr, nullptr), expected.size() + 1);
    EXPECT_EQ(GetFullPathNameW(u"sub\\x.log", 5, buffer, nullptr), expected.size() + 1);
    // name is set to point into buffer at the last component, so it is valid only as long as the
    // buffer keeps this text.
    EXPECT_EQ(GetFullPathNameW(u"sub\\x.log", MAX_PATH, buffer, &name), expected.size());
    EXPECT_EQ(std::u16string(buffer), expected);
    EXPECT_EQ(std::u16string(name), u"x.log");
    // A name that starts with a backslash but has no drive takes the current drive and ignores the
    // current directory.
    EXPECT_EQ(GetFullPathNameW(u"\\top", MAX_PATH, buffer, nullptr), 6u);
    EXPECT_EQ(std::u16string(buffer), u"C:\\top");
    // The drive letter becomes upper case, slashes turn into backslashes, and a/.. disappears. The
    // final separator stays, so there is no file part and name becomes null.
    EXPECT_EQ(GetFullPathNameW(u"c:/a/../b/", MAX_PATH, buffer, &name), 5u);
    EXPECT_EQ(std::u16string(buffer), u"C:\\b\\");
    EXPECT_EQ(name, nullptr);

    // The path exists but names a file, which gives a different code from a path that is missing.
    EXPECT_FALSE(SetCurrentDirectoryW(u"C:\\work\\rel.txt"));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_DIRECTORY));
    EXPECT_FALSE(SetCurrentDirectoryW(u"C:\\nowhere\\deeper"));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));

    // POSIX paths pass unchanged.
    auto posix = to_utf16((home_ / "posix.txt").string());
    Handle file(open(posix.c_str(), GENERIC_WRITE, 0, CREATE_NEW));
    EXPECT_TRUE(file.valid());
    EXPECT_TRUE(fs::exists(home_ / "posix.txt"));
}

// Every file entry point maps a Windows path the same way: ".." resolved, never above C:\.
TEST_F(Files, DotDotStopsAtTheDriveRootForEveryEntryPoint) {
    // Three levels below the test's directory, so that an escape would still land inside it.
    fs::path home = home_ / "h1" / "h2";
    // Replaces the fixture's setting for this test; TearDown still removes the outer home_ with
    // all of this inside.
    setenv("VELMORA_HOME", home.c_str(), 1);
    fs::path drive = home / "drive_c";
    fs::create_directories(drive / "work");
    using Create = bool (*)(const std::u16string&);
    // Each entry reports whether the file was created and closes it before returning, so that it
    // can be removed afterwards. The lambdas capture nothing, which lets them convert to plain
    // function pointers.
    const std::pair<const char*, Create> entry_points[] = {
        {"CreateFileW",
         [](const std::u16string& name) {
             // The temporary wrapper closes the handle at the end of this statement.
             return Handle(open(name.c_str(), GENERIC_WRITE, 0, CREATE_NEW)).valid();
         }},
        {"CreateFileA",
         [](const std::u16string& name) {
             return Handle(CreateFileA(to_utf8(name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                       0, nullptr))
                 .valid();
         }},
        {"_wfopen_s",
         [](const std::u16string& name) {
             FILE* f = nullptr;
             // fclose runs only when the open succeeded, since f is null after a failure.
             return _wfopen_s(&f, name.c_str(), u"w") == 0 && fclose(f) == 0;
         }},
    };
    // Creates the file each way and checks it is the only file, directly below the drive.
    auto expect_below_drive = [&](const std::u16string& name) {
        // The expected name is whatever follows the last separator of either kind; everything
        // before it should resolve to the drive root.
        fs::path leaf = to_utf8(name.substr(name.find_last_of(u"\\/") + 1));
        EXPECT_EQ(map_path(name), drive / leaf) << to_utf8(name);
        for (auto& [how, create] : entry_points) {
            EXPECT_TRUE(create(name)) << how << " " << to_utf8(name);
            // Searches the outer home_ and not just the drive, so a file that climbed too high is
            // found as well.
            for (auto& entry : fs::recursive_directory_iterator(home_)) {
                if (entry.is_regular_file()) {
                    EXPECT_EQ(entry.path(), drive / leaf) << how << " " << to_utf8(name);
                }
            }
            // Without this the next CREATE_NEW would fail because the name is taken.
            fs::remove(drive / leaf);
        }
    };
    // Covers backslashes, slashes, a rooted name without a drive, both device prefixes and a
    // drive-relative name. C:\nodir is never created, so .. has to be resolved in the text of the
    // path and not by walking directories.
    for (const char16_t* name :
         {u"C:\\..\\..\\..\\escape.lut", u"C:\\nodir\\..\\nodir.txt", u"c:/d/../../../slashes.txt",
          u"\\..\\..\\rooted.txt", u"\\??\\C:\\..\\..\\nt.txt", u"\\\\?\\c:\\..\\..\\long.txt",
          u"C:..\\..\\drive_relative.txt"})
        expect_below_drive(name);

    // Relative names from a current directory on C: stop at its root too.
    ASSERT_TRUE(SetCurrentDirectoryW(u"C:\\work"));
    // The current directory is one level below the root, so four steps up go well past it and must
    // still end at C:\.
    for (const char16_t* name : {u"..\\..\\..\\..\\relative.txt", u"../../../../slashes.txt"})
        expect_below_drive(name);

    // UNC paths name no file here.
    EXPECT_EQ(map_path(std::u16string_view(u"\\\\server\\share\\..\\..\\unc.txt")), fs::path());
    EXPECT_FALSE(Handle(open(u"\\\\server\\..\\unc.txt", GENERIC_WRITE, 0, CREATE_NEW)).valid());
}

TEST_F(Files, DirectoryCreationCodes) {
    write(c("file"), "x");
    // Missing levels are created in one go, and the final backslash is accepted. The result is an
    // error code, not a BOOL.
    EXPECT_EQ(SHCreateDirectoryExW(nullptr, u"C:\\Bramel\\Dump\\", nullptr), ERROR_SUCCESS);
    EXPECT_TRUE(fs::is_directory(c("Bramel/Dump")));
    EXPECT_EQ(SHCreateDirectoryExW(nullptr, u"C:\\Bramel\\Dump", nullptr), ERROR_ALREADY_EXISTS);
    // The two kinds of clash have separate codes: ERROR_ALREADY_EXISTS for a directory and
    // ERROR_FILE_EXISTS for a file. The code is also stored as the last error.
    EXPECT_EQ(SHCreateDirectoryExW(nullptr, u"C:\\file", nullptr), ERROR_FILE_EXISTS);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_EXISTS));
    // This call takes fully qualified paths only, unlike CreateFileW, which resolves relative
    // ones.
    EXPECT_EQ(SHCreateDirectoryExW(nullptr, u"relative\\dir", nullptr), ERROR_BAD_PATHNAME);
    EXPECT_EQ(SHCreateDirectoryExW(nullptr, nullptr, nullptr), ERROR_BAD_PATHNAME);
    EXPECT_EQ(SHCreateDirectoryExW(nullptr, u"C:\\file\\below", nullptr), ERROR_PATH_NOT_FOUND);

    EXPECT_FALSE(CreateDirectoryW(u"C:\\Bramel", nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS));
    // CreateDirectoryW makes only the last level, so a missing parent is an error.
    EXPECT_FALSE(CreateDirectoryW(u"C:\\no\\such", nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));
    EXPECT_TRUE(CreateDirectoryA("C:\\Bramel\\Ansi", nullptr));
    // Still holds Dump and Ansi, and only an empty directory can be removed.
    EXPECT_FALSE(RemoveDirectoryW(u"C:\\Bramel"));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_DIR_NOT_EMPTY));
    EXPECT_FALSE(RemoveDirectoryW(u"C:\\file"));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_DIRECTORY));
    EXPECT_TRUE(RemoveDirectoryW(u"C:\\Bramel\\Ansi"));

    EXPECT_EQ(GetFileAttributesW(u"C:\\Bramel"), DWORD(FILE_ATTRIBUTE_DIRECTORY));
    EXPECT_EQ(GetFileAttributesA("C:\\file"), DWORD(FILE_ATTRIBUTE_NORMAL));
    // The read-only attribute comes from the owner's write permission on the host. It replaces
    // FILE_ATTRIBUTE_NORMAL, which is valid only on its own.
    fs::permissions(c("file"), fs::perms::owner_write, fs::perm_options::remove);
    EXPECT_EQ(GetFileAttributesW(u"C:\\file"), DWORD(FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(GetFileAttributesW(u"C:\\missing"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(GetFileAttributesW(u"C:\\missing\\x"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));
}

TEST_F(Files, FindFirstFileMatchesWildcards) {
    fs::create_directories(c("shots/sub"));
    for (const char* name : {"a.txt", "b.TXT", "ab.log", "c"})
        write(c("shots") / name, "12345");
    struct Case {
        const WCHAR* pattern;
        // A set, because the order in which matches are listed is not part of what is tested.
        std::set<std::u16string> names;
    } cases[] = {
        {u"C:\\shots\\*.txt", {u"a.txt", u"b.TXT"}},
        {u"C:\\shots\\?.TXT", {u"a.txt", u"b.TXT"}},
        {u"C:\\shots\\a*", {u"a.txt", u"ab.log"}},
        {u"C:\\shots\\*.*", {u".", u"..", u"a.txt", u"b.TXT", u"ab.log", u"c", u"sub"}},
        {u"C:\\shots\\SUB", {u"sub"}},
    };
    // These must carry the directory attribute, and every other name must not.
    const std::set<std::u16string> directories = {u".", u"..", u"sub"};
    for (const auto& tc : cases) {
        WIN32_FIND_DATAW data{};
        HANDLE find = FindFirstFileW(tc.pattern, &data);
        ASSERT_NE(find, INVALID_HANDLE_VALUE) << to_utf8(tc.pattern);
        std::set<std::u16string> names;
        // FindFirstFileW has already filled in the first match, so the body runs before
        // FindNextFileW is asked for another.
        do {
            names.insert(data.cFileName);
            bool dir = data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY;
            EXPECT_EQ(dir, directories.count(data.cFileName) == 1);
            if (!dir) {
                EXPECT_EQ(data.nFileSizeLow, 5u);
            }
        } while (FindNextFileW(find, &data));
        // The normal end of a listing; another code here would mean that the search broke off.
        EXPECT_EQ(GetLastError(), DWORD(ERROR_NO_MORE_FILES));
        EXPECT_TRUE(FindClose(find));
        // Matching ignores case both ways, so *.txt finds b.TXT and SUB finds sub. The pattern *.*
        // also takes names without a dot, such as c and sub, along with the . and .. entries.
        EXPECT_EQ(names, tc.names) << to_utf8(tc.pattern);
    }
    WIN32_FIND_DATAW data{};
    // No match in an existing directory reports a missing file, while a missing directory reports
    // a missing path.
    EXPECT_EQ(FindFirstFileW(u"C:\\shots\\*.bmp", &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(FindFirstFileW(u"C:\\nowhere\\*", &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));
}

TEST_F(Files, MoveCopyAndDelete) {
    write(c("a.txt"), "abc");
    write(c("b.txt"), "b");
    // TRUE means fail if the target exists; FALSE below overwrites it, and the size grows from one
    // byte to three.
    EXPECT_FALSE(CopyFileW(u"C:\\a.txt", u"C:\\b.txt", TRUE));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_EXISTS));
    EXPECT_TRUE(CopyFileW(u"C:\\a.txt", u"C:\\b.txt", FALSE));
    EXPECT_EQ(fs::file_size(c("b.txt")), 3u);
    EXPECT_FALSE(MoveFileW(u"C:\\a.txt", u"C:\\b.txt"));
    // For the same clash a move reports ERROR_ALREADY_EXISTS where a copy reports
    // ERROR_FILE_EXISTS.
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS));
    EXPECT_TRUE(MoveFileExW(u"C:\\a.txt", u"C:\\b.txt", MOVEFILE_REPLACE_EXISTING));
    EXPECT_FALSE(fs::exists(c("a.txt")));
    EXPECT_TRUE(MoveFileW(u"C:\\b.txt", u"C:\\c.txt"));
    EXPECT_FALSE(DeleteFileW(u"C:\\b.txt"));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
    EXPECT_FALSE(DeleteFileA("C:\\nodir\\b.txt"));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));
    EXPECT_TRUE(DeleteFileA("C:\\c.txt"));

    WCHAR temp[MAX_PATH];
    ASSERT_GT(GetTempPathW(MAX_PATH, temp), 0u);
    // Zero asks the call to choose a number itself and to create the file, which is why its
    // attributes can be read afterwards. Only the first three characters of the prefix are used,
    // so velmora becomes vel.
    UINT unique = GetTempFileNameW(u"C:\\", u"velmora", 0, temp);
    ASSERT_NE(unique, 0u);
    EXPECT_EQ(GetFileAttributesW(temp), DWORD(FILE_ATTRIBUTE_NORMAL));
    EXPECT_NE(std::u16string(temp).find(u"\\vel"), std::u16string::npos);
}

TEST_F(Files, BadHandlesAndPointersGiveWindowsErrors) {
    char buffer[4];
    // Non-zero, so the check after the failed read proves that the count is reset even for a bad
    // handle.
    DWORD done = 7;
    // Stands for three kinds of bad handle: null, the failure value, and a number that belongs to
    // no open object.
    for (HANDLE h : {HANDLE(nullptr), INVALID_HANDLE_VALUE, HANDLE(uintptr_t(0x7ff0))}) {
        EXPECT_FALSE(ReadFile(h, buffer, 4, &done, nullptr));
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
        EXPECT_EQ(done, 0u);
        EXPECT_FALSE(WriteFile(h, buffer, 4, &done, nullptr));
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
        EXPECT_EQ(GetFileSize(h, nullptr), INVALID_FILE_SIZE);
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
        EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_BEGIN), INVALID_SET_FILE_POINTER);
        EXPECT_FALSE(SetEndOfFile(h));
        EXPECT_FALSE(FlushFileBuffers(h));
        EXPECT_EQ(GetFileType(h), DWORD(FILE_TYPE_UNKNOWN));
        WIN32_FIND_DATAW data;
        EXPECT_FALSE(FindNextFileW(h, &data));
        EXPECT_FALSE(FindClose(h));
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    }
    Handle file(open(u"C:\\f", GENERIC_READ | GENERIC_WRITE, 0, CREATE_NEW));
    // A synchronous read has no record to report its count in, so the count pointer is required.
    EXPECT_FALSE(ReadFile(file.h, buffer, 4, nullptr, nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    // A null buffer is reported as an error by the call instead of crashing the process.
    EXPECT_FALSE(ReadFile(file.h, nullptr, 4, &done, nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NOACCESS));
    EXPECT_FALSE(FindClose(file.h)); // not a find handle
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    EXPECT_FALSE(GetFileSizeEx(file.h, nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));

    EXPECT_EQ(CreateFileW(nullptr, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE);
    // A null name counts as a path that cannot be found, while the null arguments further down
    // give ERROR_INVALID_PARAMETER.
    EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));
    EXPECT_EQ(GetFileAttributesW(nullptr), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(FindFirstFileW(u"C:\\*", nullptr), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(GetFullPathNameW(nullptr, 0, nullptr, nullptr), 0u);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    // Opening a directory needs FILE_FLAG_BACKUP_SEMANTICS; without it the open is denied even for
    // reading.
    Handle dir(open(u"C:\\", GENERIC_READ, 0, OPEN_EXISTING));
    EXPECT_FALSE(dir.valid());
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
}

} // namespace
