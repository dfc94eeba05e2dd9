// The log file: where it is made, its UTF-16LE lines, the date change, the mutex shared by all
// processes, and two processes writing one log.
#include "file_output.h"
#include "log_test_support.h"

#include <latch>
#include <set>
#include <sys/wait.h>
#include <thread>

namespace tallog::test {
namespace {

namespace fs = std::filesystem;

// Must equal the name the file output gives its mutex, or OpenMutexW below returns null.
constexpr char16_t kMutexName[] = u"QlLIB_WRITING_MUTEX";

class LogFile : public LogTest {
protected:
    // The file's lines after its single byte-order mark at offset 0.
    static std::vector<std::u16string> Lines(const fs::path& file) {
        const std::string bytes = ReadBytes(file);
        EXPECT_TRUE(bytes.starts_with("\xFF\xFE")) << file;
        const std::u16string text = DecodeUtf16(bytes);
        // The search starts at 1 to pass over the leading mark; a later one would mean that a
        // reopen or a second writer marked a file that already had text.
        EXPECT_EQ(text.find(u'\xFEFF', 1), std::u16string::npos) << "second byte-order mark";
        EXPECT_TRUE(text.ends_with(u"\r\n"));
        // Split adds no empty part after the final line break, so the size of the result is the
        // number of lines.
        return Split(std::u16string_view(text).substr(1), u"\r\n");
    }

    // Sets the date, which decides whether a write reopens the file; the text goes to Write
    // separately.
    static TLOwnLogRecord RecordOf(const SYSTEMTIME& date) {
        TLOwnLogRecord record{};
        record.dwSeverity = 2;
        record.nDay = date.wDay;
        record.nMonth = date.wMonth;
        record.nYear = date.wYear;
        return record;
    }

    // Matches banners in the layout of detail 1, so tests that use it must open the file output
    // with that detail.
    static bool IsBanner(const std::u16string& line) {
        return line.starts_with(u"MANDATORY: 0;    >>>>") ||
               line.starts_with(u"MANDATORY: 0;    <<<<");
    }
};

TEST_F(LogFile, MadeInTheLogDirectoryOrElseTheCurrentOne) {
    const struct {
        const char* what;
        const char16_t* name;
        std::u16string directory; // relative to VELMORA_HOME unless a Windows path
        const char* create;       // directory made before the log opens
        const char* file;         // where the log must appear
    } cases[] = {
        {"existing directory", u"Sdk", u"logs", "logs", "logs/Sdk.txt"},
        {"missing directory", u"Sdk", u"missing", nullptr, "Sdk.txt"},
        {"drive C: directory", u"Sdk", u"c:\\Velmora\\Logs", "drive_c/Velmora/Logs",
         "drive_c/Velmora/Logs/Sdk.txt"},
        {"no directory, no name", nullptr, u"", nullptr, "TLog.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.create)
            fs::create_directories(Home() / c.create);
        // A path with a colon is passed unchanged and must land under drive_c in the home
        // directory. An empty one becomes null below, which puts the file in the current
        // directory, also the home.
        const std::u16string directory =
            c.directory.find(u':') != std::u16string::npos || c.directory.empty()
                ? c.directory
                : HomeW() + u"/" + c.directory;
        ASSERT_EQ(TLInitOwnLogW(0, c.name, directory.empty() ? nullptr : directory.c_str(), 0, 0, 0,
                                1, 0),
                  0);
        EXPECT_EQ(WriteRecord(0, 4, u"hello"), 0);
        EXPECT_EQ(TLCloseOwnLog(0), 0);

        const auto lines = Lines(Home() / c.file);
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_TRUE(IsBanner(lines[0]));
        EXPECT_EQ(lines[1], u"ERROR: 0; hello");
        EXPECT_TRUE(IsBanner(lines[2]));
        // The log must fall back to the current directory without creating the missing one.
        EXPECT_FALSE(fs::exists(Home() / "missing"));
        fs::remove(Home() / c.file);
    }
}

// The clock starts at 5 March 2026, and WriteRecord copies its date into each record, so moving
// the clock changes the record date.
TEST_F(LogFile, ReopenedWhenTheRecordDateChanges) {
    const fs::path file = Home() / "Days.txt";
    ASSERT_EQ(TLInitOwnLogW(0, u"Days", nullptr, 0, 0, 0, 1, 0), 0);
    EXPECT_EQ(WriteRecord(0, 2, u"day five"), 0);
    SetClock(LocalTime(2026, 3, 6));
    EXPECT_EQ(WriteRecord(0, 2, u"day six"), 0);
    auto lines = Lines(file);
    // One banner and two records: the reopen on 6 March appends to the same file and writes
    // neither a second banner nor a second byte-order mark.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_TRUE(IsBanner(lines[0]));
    EXPECT_EQ(lines[1], u"NOTICE: 0; day five");
    EXPECT_EQ(lines[2], u"NOTICE: 0; day six");

    // Same date: the open file is kept, even when its name now leads elsewhere.
    fs::rename(file, Home() / "Days-old.txt");
    // The open handle follows the renamed file, so this record goes to Days-old.txt and Days.txt
    // is not made again.
    EXPECT_EQ(WriteRecord(0, 2, u"still day six"), 0);
    EXPECT_FALSE(fs::exists(file));
    SetClock(LocalTime(2026, 3, 7));
    // The new date forces a reopen by name, which creates a fresh Days.txt. It holds this record
    // and the close banner, with no open banner.
    EXPECT_EQ(WriteRecord(0, 2, u"day seven"), 0);
    TLCloseOwnLog(0);

    EXPECT_EQ(Lines(Home() / "Days-old.txt").back(), u"NOTICE: 0; still day six");
    lines = Lines(file);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], u"NOTICE: 0; day seven");
    EXPECT_TRUE(IsBanner(lines[1]));
}

TEST_F(LogFile, MutexTimeOutDropsTheRecord) {
    // The third argument limits the wait for the mutex, so the write below gives up while the
    // holder thread keeps it.
    FileOutput output(u"Busy", HomeW().c_str(), 50);
    ASSERT_EQ(output.Open(), 0);
    const TLOwnLogRecord record = RecordOf(LocalTime(2026, 3, 5));

    // The first latch makes sure the mutex is taken before the write starts, the second keeps it
    // taken until the write has returned. The holder must be another thread, because a Win32 mutex
    // lets its owner acquire it again.
    std::latch held(1), release(1);
    std::thread holder([&] {
        HANDLE mutex = OpenMutexW(MUTEX_ALL_ACCESS, FALSE, kMutexName);
        ASSERT_NE(mutex, nullptr);
        EXPECT_EQ(WaitForSingleObject(mutex, INFINITE), WAIT_OBJECT_0);
        held.count_down();
        release.wait();
        ReleaseMutex(mutex);
        CloseHandle(mutex);
    });
    held.wait();
    // A record dropped on time-out still counts as handled, hence 0 and not an error.
    EXPECT_EQ(output.Write(u"lost", 4, record), 0);
    release.count_down();
    holder.join();

    FileOutput patient(u"Busy", HomeW().c_str());
    ASSERT_EQ(patient.Open(), 0);
    EXPECT_EQ(patient.Write(u"kept", 4, record), 0);
    output.Close();
    patient.Close();
    // Both outputs had the same file open, yet it holds one byte-order mark and just the second
    // text.
    EXPECT_EQ(Lines(Home() / "Busy.txt"), std::vector<std::u16string>{u"kept"});
}

// A reopen that fails leaves the output without a file and the shared mutex free.
TEST_F(LogFile, FailedReopenReleasesTheMutex) {
    fs::create_directories(Home() / "gone");
    FileOutput output(u"Gone", (HomeW() + u"/gone").c_str());
    ASSERT_EQ(output.Open(), 0);
    fs::remove_all(Home() / "gone");

    // The file was opened on 5 March, so a record of 6 March forces a reopen, which fails because
    // the directory is gone.
    EXPECT_EQ(output.Write(u"next day", 8, RecordOf(LocalTime(2026, 3, 6))), -1);
    // The date is the same as in the failed write, and the result must still be -1.
    EXPECT_EQ(output.Write(u"again", 5, RecordOf(LocalTime(2026, 3, 6))), -1);
    EXPECT_FALSE(fs::exists(Home() / "gone"));

    // Mutex ownership belongs to a thread, so a wait on the test's own thread would succeed even
    // if Write had kept the mutex. The zero time-out makes the check return at once.
    std::thread([] {
        HANDLE mutex = OpenMutexW(MUTEX_ALL_ACCESS, FALSE, kMutexName);
        ASSERT_NE(mutex, nullptr);
        EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);
        ReleaseMutex(mutex);
        CloseHandle(mutex);
    }).join();
}

TEST_F(LogFile, TwoProcessesWriteWholeLines) {
    constexpr int kRecords = 1000;
    int gate[2];
    ASSERT_EQ(pipe(gate), 0);
    pid_t children[2];
    for (int child = 0; child < 2; ++child) {
        children[child] = fork();
        ASSERT_GE(children[child], 0);
        if (children[child] == 0) {
            // The child must close its copy of the write end, or its read would wait for ever
            // instead of seeing end of file.
            close(gate[1]);
            char byte;
            // Blocks until the parent closes the pipe, so both children start writing at about the
            // same time.
            [[maybe_unused]] ssize_t n = read(gate[0], &byte, 1);
            int failures = TLInitOwnLogW(0, u"Shared", HomeW().c_str(), 0, 0, 0, 1, 0) != 0;
            for (int i = 0; i < kRecords; ++i) {
                const std::u16string message = velm::win32::to_utf16(
                    "process " + std::to_string(child) + " record " + std::to_string(i));
                failures += WriteRecord(0, 2, message.c_str()) != 0;
            }
            TLCloseOwnLog(0);
            // _exit keeps the child from returning into GoogleTest, where it would run TearDown
            // and delete the directory its sibling is using. The failure count is reduced to 0 or
            // 1 because an exit status keeps just eight bits.
            _exit(failures == 0 ? 0 : 1);
        }
    }
    close(gate[0]);
    // Closing the last write end releases both children.
    close(gate[1]);
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }

    int next[2] = {0, 0};
    int banners = 0;
    for (const auto& line : Lines(Home() / "Shared.txt")) {
        if (IsBanner(line)) {
            ++banners;
            continue;
        }
        int child = -1, record = -1;
        const std::string text = velm::win32::to_utf8(line);
        ASSERT_EQ(std::sscanf(text.c_str(), "NOTICE: 0; process %d record %d", &child, &record), 2)
            << text;
        ASSERT_TRUE(child == 0 || child == 1) << text;
        // Lines of the two processes may interleave freely, but each process's own records must
        // appear in order, with none lost or doubled.
        EXPECT_EQ(record, next[child]++) << text;
        // sscanf stops after the second number, so the whole line is compared to catch trailing
        // text from a mixed write.
        EXPECT_EQ(text, "NOTICE: 0; process " + std::to_string(child) + " record " +
                            std::to_string(record));
    }
    // Each of the two processes writes an open and a close banner.
    EXPECT_EQ(banners, 4);
    EXPECT_EQ(next[0], kRecords);
    EXPECT_EQ(next[1], kRecords);
}

} // namespace
} // namespace tallog::test
