/*
 * Checks mutexes that are found by name from other threads and other processes, including what
 * happens when an owner ends without releasing. Every test points VELMORA_HOME at a new directory,
 * and forked children inherit it, so parent and child meet under the same names. The two sides
 * keep step by sending single characters through pipes, not by sleeping. The result of a child's
 * checks travels back as its exit status, because test failures recorded in the child would not
 * reach the parent.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// Milliseconds allowed for waits that should succeed. Waits that should find the mutex taken use 0
// and return at once.
constexpr DWORD kLong = 10000;

// A fresh machine (VELMORA_HOME) per test, so names never meet other tests' names.
class NamedMutex : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the generated name over the X characters, so this must be a writable
        // array and not a pointer to a literal.
        char pattern[] = "/tmp/velm-named-mutex-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        home_ = pattern;
        setenv("VELMORA_HOME", home_.c_str(), 1);
    }
    void TearDown() override {
        unsetenv("VELMORA_HOME");
        std::filesystem::remove_all(home_);
    }

    std::string home_;
};

// A child process and a pipe each way; the child's checks become its exit status.
class Child {
public:
    // Forks and runs body in the child only. The child never returns from this constructor, so it
    // does not go on with the test; the parent returns with its own ends of the pipes.
    template <class F> explicit Child(F body) {
        int down[2], up[2];
        EXPECT_EQ(pipe(down), 0);
        EXPECT_EQ(pipe(up), 0);
        pid_ = fork();
        if (pid_ == 0) {
            // Each side closes the ends it does not use. If the child kept this write end, its own
            // read would never see end of file after the parent had gone.
            close(down[1]);
            close(up[0]);
            in_ = down[0];
            out_ = up[1];
            // _exit skips the exit handlers and static destructors copied from the parent, and no
            // buffered output is written twice.
            _exit(body(*this) ? 0 : 1);
        }
        close(down[0]);
        close(up[1]);
        out_ = down[1];
        in_ = up[0];
    }
    ~Child() {
        // Closing the pipes releases a child still blocked in receive when a test ends early.
        close(in_);
        close(out_);
    }

    void send(char c) { EXPECT_EQ(write(out_, &c, 1), 1); }
    // Blocks until a character arrives. End of file or an error gives '\0', so when the other side
    // has died the comparison fails and the test does not hang.
    char receive() {
        char c = 0;
        return read(in_, &c, 1) == 1 ? c : '\0';
    }
    // True when the child ran all its checks successfully.
    bool succeeded() {
        int status = 0;
        // Waits for the child to end and reaps it, so it can be asked once per child. Death by a
        // signal counts as failure.
        return waitpid(pid_, &status, 0) == pid_ && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

private:
    pid_t pid_ = -1;
    int in_ = -1;
    int out_ = -1;
};

TEST_F(NamedMutex, TwoProcessesExcludeEachOther) {
    // Created before the fork, so the child's OpenMutexW is sure to find the name.
    HANDLE mine = CreateMutexW(nullptr, FALSE, u"velm-exclusion");
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_SUCCESS));
    Child child([](Child& parent) {
        HANDLE h = OpenMutexW(MUTEX_ALL_ACCESS, FALSE, u"velm-exclusion");
        // Waiting for 't' makes sure the parent already owns the mutex when the child tries it.
        bool ok = h && parent.receive() == 't' && WaitForSingleObject(h, 0) == WAIT_TIMEOUT;
        // An answer is sent on failure too; the parent would otherwise stay blocked in receive.
        parent.send(ok ? 'b' : 'x'); // blocked while the parent owns it
        ok = ok && WaitForSingleObject(h, kLong) == WAIT_OBJECT_0;
        parent.send(ok ? 'h' : 'x'); // holds it now
        ok = ok && parent.receive() == 'r';
        return ok && ReleaseMutex(h);
    });
    ASSERT_EQ(WaitForSingleObject(mine, 0), WAIT_OBJECT_0);
    child.send('t');
    ASSERT_EQ(child.receive(), 'b');
    EXPECT_TRUE(ReleaseMutex(mine));
    ASSERT_EQ(child.receive(), 'h');
    // The child has reported 'h' and keeps the mutex until it gets 'r', so this try has to fail.
    EXPECT_EQ(WaitForSingleObject(mine, 0), DWORD(WAIT_TIMEOUT));
    child.send('r');
    EXPECT_EQ(WaitForSingleObject(mine, kLong), WAIT_OBJECT_0);
    EXPECT_TRUE(ReleaseMutex(mine));
    EXPECT_TRUE(child.succeeded());
    CloseHandle(mine);
}

TEST_F(NamedMutex, DeadOwnerProcessAbandonsIt) {
    HANDLE mine = CreateMutexW(nullptr, FALSE, u"QlLIB_WRITING_MUTEX");
    ASSERT_NE(mine, nullptr);
    Child child([](Child&) {
        HANDLE h = CreateMutexW(nullptr, FALSE, u"QlLIB_WRITING_MUTEX");
        // ERROR_ALREADY_EXISTS shows that the child reached the parent's mutex and did not create
        // one of its own.
        return GetLastError() == ERROR_ALREADY_EXISTS && WaitForSingleObject(h, 0) == WAIT_OBJECT_0;
    });
    ASSERT_TRUE(child.succeeded()); // ended without releasing
    // WAIT_ABANDONED_0 still hands over ownership, so a release must follow. The next wait returns
    // plain WAIT_OBJECT_0: abandonment is reported once.
    EXPECT_EQ(WaitForSingleObject(mine, 25000), WAIT_ABANDONED_0);
    EXPECT_TRUE(ReleaseMutex(mine));
    EXPECT_EQ(WaitForSingleObject(mine, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(ReleaseMutex(mine));
    CloseHandle(mine);
}

TEST_F(NamedMutex, OwnerThreadEndingAbandonsIt) {
    HANDLE mine = CreateMutexW(nullptr, FALSE, u"velm-thread-owner");
    std::thread([&] {
        HANDLE h = OpenMutexW(MUTEX_ALL_ACCESS, FALSE, u"velm-thread-owner");
        EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_OBJECT_0);
        CloseHandle(h); // the mutex stays owned without a handle
    }).join();
    EXPECT_EQ(WaitForSingleObject(mine, kLong), WAIT_ABANDONED_0);
    EXPECT_TRUE(ReleaseMutex(mine));
    CloseHandle(mine);
}

TEST_F(NamedMutex, NamesExistWhileAnyHandleIsOpen) {
    SetLastError(0);
    EXPECT_EQ(OpenMutexW(MUTEX_ALL_ACCESS, FALSE, u"velm-lifetime"), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));

    HANDLE first = CreateMutexW(nullptr, FALSE, u"velm-lifetime");
    HANDLE second = CreateMutexW(nullptr, TRUE, u"Global\\velm-lifetime");
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS));
    EXPECT_FALSE(ReleaseMutex(second)); // an existing mutex is opened, not taken
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_OWNER));
    CloseHandle(first);
    // The name survives the closing of the first handle because the second is still open. It
    // disappears only when the last one is closed.
    HANDLE third = OpenMutexW(MUTEX_ALL_ACCESS, FALSE, u"velm-lifetime");
    EXPECT_NE(third, nullptr);
    CloseHandle(second);
    CloseHandle(third);
    EXPECT_EQ(OpenMutexW(MUTEX_ALL_ACCESS, FALSE, u"velm-lifetime"), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));

    Child child([](Child&) {
        HANDLE h = CreateMutexW(nullptr, FALSE, u"velm-lifetime");
        // The handle is left open on purpose: the end of the process must drop the name as closing
        // it would.
        return h != nullptr;
    });
    EXPECT_TRUE(child.succeeded());
    SetLastError(0);
    EXPECT_EQ(OpenMutexW(MUTEX_ALL_ACCESS, FALSE, u"velm-lifetime"), nullptr); // its only user died
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
}

TEST_F(NamedMutex, RecursionAndReleaseByNonOwner) {
    HANDLE h = CreateMutexW(nullptr, TRUE, u"velm-recursion");
    // The creator already owns it once, so this wait raises the count to two. Two releases succeed
    // and the third finds no ownership left.
    EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_OBJECT_0);
    std::thread([&] {
        // Ownership belongs to the thread and not to the handle, so the same handle gives this
        // thread neither entry nor the right to release.
        EXPECT_EQ(WaitForSingleObject(h, 0), DWORD(WAIT_TIMEOUT));
        EXPECT_FALSE(ReleaseMutex(h));
        EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_OWNER));
    }).join();
    EXPECT_TRUE(ReleaseMutex(h));
    EXPECT_TRUE(ReleaseMutex(h));
    EXPECT_FALSE(ReleaseMutex(h));
    CloseHandle(h);
}

TEST_F(NamedMutex, WaitsTogetherWithLocalObjects) {
    HANDLE mutex = CreateMutexW(nullptr, FALSE, u"velm-mixed");
    HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    HANDLE both[] = {event, mutex};
    Child child([](Child& parent) {
        HANDLE h = OpenMutexW(MUTEX_ALL_ACCESS, FALSE, u"velm-mixed");
        bool ok = WaitForSingleObject(h, 0) == WAIT_OBJECT_0;
        parent.send('h');
        return ok && parent.receive() == 'r' && ReleaseMutex(h);
    });
    ASSERT_EQ(child.receive(), 'h');
    EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 0), DWORD(WAIT_TIMEOUT));
    SetEvent(event);
    // The event is set but the mutex is taken, so waiting for both fails. It must not use up the
    // auto-reset event, or the later wait for both could not succeed.
    EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 0), DWORD(WAIT_TIMEOUT));
    child.send('r');
    EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, kLong), WAIT_OBJECT_0);
    EXPECT_TRUE(ReleaseMutex(mutex));
    // The wait for both reset the event, so only the mutex, at index 1, is ready now.
    EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 0), WAIT_OBJECT_0 + 1);
    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_TRUE(child.succeeded());
    CloseHandle(event);
    CloseHandle(mutex);
}

TEST_F(NamedMutex, BadNamesFail) {
    std::u16string long_name(300, u'n');
    struct Case {
        const WCHAR* name;
        // A backslash is accepted only as part of a namespace prefix such as Global\, and 300
        // characters exceed the limit of MAX_PATH, which is 260.
        DWORD error;
    } cases[] = {{u"a\\b", ERROR_PATH_NOT_FOUND}, {long_name.c_str(), ERROR_FILENAME_EXCED_RANGE}};
    for (const auto& c : cases) {
        EXPECT_EQ(CreateMutexW(nullptr, FALSE, c.name), nullptr);
        EXPECT_EQ(GetLastError(), c.error);
    }
    // Creating a mutex without a name is allowed, but opening one needs a name to look for.
    EXPECT_EQ(OpenMutexW(MUTEX_ALL_ACCESS, FALSE, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}

} // namespace
