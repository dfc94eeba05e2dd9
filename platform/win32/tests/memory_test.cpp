/*
 * Exercises virtual memory, global and local blocks and the process heap through the Windows API,
 * checking results, contents and last-error codes. The virtual memory tests go from whole
 * allocations to separate reserve, commit and decommit steps, then to rejected arguments. The
 * block tests follow lock counts and the handling of handles that are no longer or never were
 * valid. Loops over failing calls reset the last error first, so a stale code cannot pass.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace {

// True for n of 0, as there is no byte to contradict it.
bool all_zero(const void* p, size_t n) {
    auto* bytes = static_cast<const unsigned char*>(p);
    return std::all_of(bytes, bytes + n, [](unsigned char b) { return b == 0; });
}

TEST(VirtualMemory, CommittedBlocksAreAlignedZeroedAndWritable) {
    SYSTEM_INFO info{};
    GetSystemInfo(&info);
    // Covers less than a page, exactly one 4096-byte page, and a size that ends half way through a
    // page (1012.5 pages).
    for (SIZE_T size : {SIZE_T(1), SIZE_T(4096), SIZE_T(4147200)}) {
        auto* p = static_cast<unsigned char*>(
            VirtualAlloc(nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
        ASSERT_NE(p, nullptr) << size;
        // A new reservation starts on the allocation granularity, which is coarser than the page
        // size on Windows.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % info.dwAllocationGranularity, 0u);
        // Has to come before the memset, which destroys the evidence of zeroing.
        EXPECT_TRUE(all_zero(p, size));
        memset(p, 0xAB, size);
        EXPECT_TRUE(VirtualLock(p, size));
        EXPECT_TRUE(VirtualUnlock(p, size));
        // MEM_RELEASE takes the base address and a size of 0, and gives back the whole
        // reservation.
        EXPECT_TRUE(VirtualFree(p, 0, MEM_RELEASE));
    }
}

// Reserving only claims addresses. A page must be committed before it can be touched, and
// committing inside the reservation must not move it.
TEST(VirtualMemory, ReserveCommitAndDecommit) {
    const SIZE_T size = 256 * 1024;
    auto* base =
        static_cast<unsigned char*>(VirtualAlloc(nullptr, size, MEM_RESERVE, PAGE_NOACCESS));
    ASSERT_NE(base, nullptr);
    // The request covers bytes 8202 to 8301 from base, all within the page at 8192, so that single
    // page is committed.
    auto* page = static_cast<unsigned char*>(
        VirtualAlloc(base + 8192 + 10, 100, MEM_COMMIT, PAGE_READWRITE));
    EXPECT_EQ(page, base + 8192); // rounded down to its page
    // Leaves a nonzero byte, so the later zero check proves the old contents were dropped.
    page[0] = 1;
    EXPECT_TRUE(VirtualFree(page, 4096, MEM_DECOMMIT));
    ASSERT_EQ(VirtualAlloc(page, 4096, MEM_COMMIT, PAGE_READWRITE), page);
    EXPECT_EQ(page[0], 0); // decommitted pages come back zeroed
    // The address just past the reservation was never reserved by this test, and MEM_COMMIT alone
    // cannot claim it.
    EXPECT_EQ(VirtualAlloc(base + size, 4096, MEM_COMMIT, PAGE_READWRITE), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_ADDRESS));
    EXPECT_TRUE(VirtualFree(base, 0, MEM_RELEASE));
}

// Both tables pair one faulty call with the exact error code expected, because callers may tell
// failures apart by it.
TEST(VirtualMemory, BadArgumentsFailWithTheWindowsError) {
    struct AllocCase {
        SIZE_T size;
        DWORD type;
        DWORD protect;
        DWORD error;
    } allocs[] = {
        {0, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE, ERROR_INVALID_PARAMETER},
        {4096, 0, PAGE_READWRITE, ERROR_INVALID_PARAMETER},
        {4096, MEM_COMMIT | MEM_RELEASE, PAGE_READWRITE, ERROR_INVALID_PARAMETER},
        {4096, MEM_COMMIT, 0x3, ERROR_INVALID_PARAMETER},
        {SIZE_T(1) << 62, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE, ERROR_NOT_ENOUGH_MEMORY},
    };
    for (const auto& c : allocs) {
        SetLastError(0);
        EXPECT_EQ(VirtualAlloc(nullptr, c.size, c.type, c.protect), nullptr) << c.size;
        EXPECT_EQ(GetLastError(), c.error) << c.size;
    }

    auto* p = static_cast<unsigned char*>(
        VirtualAlloc(nullptr, 8192, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    // A valid address that did not come from VirtualAlloc.
    int on_stack = 0;
    struct FreeCase {
        void* address;
        SIZE_T size;
        DWORD type;
        DWORD error;
    } frees[] = {
        {p, 8192, MEM_RELEASE, ERROR_INVALID_PARAMETER},
        {p + 4096, 0, MEM_RELEASE, ERROR_INVALID_ADDRESS},
        {&on_stack, 0, MEM_RELEASE, ERROR_INVALID_ADDRESS},
        {nullptr, 0, MEM_RELEASE, ERROR_INVALID_ADDRESS},
        {p, 0, 0x1234, ERROR_INVALID_PARAMETER},
        {&on_stack, 4, MEM_DECOMMIT, ERROR_INVALID_ADDRESS},
    };
    for (const auto& c : frees) {
        SetLastError(0);
        EXPECT_FALSE(VirtualFree(c.address, c.size, c.type));
        EXPECT_EQ(GetLastError(), c.error);
    }
    // Succeeds only if none of the rejected calls above released the block.
    EXPECT_TRUE(VirtualFree(p, 0, MEM_RELEASE));
    EXPECT_FALSE(VirtualFree(p, 0, MEM_RELEASE)); // already released
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_ADDRESS));
}

TEST(GlobalMemory, FixedAndMoveableBlocks) {
    HGLOBAL fixed = GlobalAlloc(GPTR, 100);
    ASSERT_NE(fixed, nullptr);
    EXPECT_EQ(GlobalLock(fixed), fixed); // a fixed block's handle is its address
    EXPECT_TRUE(all_zero(fixed, 100));
    EXPECT_TRUE(GlobalUnlock(fixed));
    EXPECT_EQ(GlobalSize(fixed), 100u);
    EXPECT_EQ(GlobalFree(fixed), nullptr);

    // A moveable handle is not an address; the data is reached through GlobalLock, which also
    // raises the lock count.
    HGLOBAL moveable = GlobalAlloc(GHND, 64);
    ASSERT_NE(moveable, nullptr);
    auto* data = static_cast<unsigned char*>(GlobalLock(moveable));
    ASSERT_NE(data, nullptr);
    EXPECT_NE(static_cast<void*>(data), moveable);
    EXPECT_TRUE(all_zero(data, 64));
    EXPECT_EQ(GlobalLock(moveable), data);
    EXPECT_TRUE(GlobalUnlock(moveable)); // still locked once
    // Seeds a different code, to show that the unlock itself writes NO_ERROR.
    SetLastError(ERROR_INVALID_DATA);
    // FALSE is returned both when the count drops to zero and when the block was not locked. Only
    // the last error separates them: NO_ERROR here, ERROR_NOT_LOCKED on the next call.
    EXPECT_FALSE(GlobalUnlock(moveable));
    EXPECT_EQ(GetLastError(), DWORD(NO_ERROR));
    EXPECT_FALSE(GlobalUnlock(moveable));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_LOCKED));
    EXPECT_EQ(GlobalFree(moveable), nullptr);
}

// Local and global calls are mixed on purpose: a block freed by LocalFree must be unknown to both
// families.
TEST(GlobalMemory, StaleAndForeignHandlesFail) {
    HLOCAL block = LocalAlloc(LPTR, 8);
    ASSERT_EQ(LocalFree(block), nullptr);
    int on_stack = 0;
    for (HANDLE bad : {block, HANDLE(&on_stack)}) {
        SetLastError(0);
        // GlobalFree reports failure by returning the handle it was given, and success by
        // returning null.
        EXPECT_EQ(GlobalFree(bad), bad);
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
        EXPECT_EQ(LocalLock(bad), nullptr);
        EXPECT_EQ(LocalSize(bad), 0u);
        EXPECT_FALSE(LocalUnlock(bad));
    }
    // Null counts as success, unlike the bad handles above.
    EXPECT_EQ(GlobalFree(nullptr), nullptr);
}

TEST(ProcessHeap, AllocatesAndZeroes) {
    HANDLE heap = GetProcessHeap();
    ASSERT_NE(heap, nullptr);
    auto* p = static_cast<unsigned char*>(HeapAlloc(heap, HEAP_ZERO_MEMORY, 32));
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(all_zero(p, 32));
    EXPECT_TRUE(HeapFree(heap, 0, p));
    EXPECT_TRUE(HeapFree(heap, 0, nullptr));
    // The address of a local variable stands for a handle that is not a heap.
    int other = 0;
    EXPECT_EQ(HeapAlloc(&other, 0, 8), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
}

} // namespace
