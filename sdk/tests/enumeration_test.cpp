// Enumeration of the machine's boards, and opening one of them.
#include "sdk_test.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

using Enumeration = std::unique_ptr<void, decltype([](void* e) { sdk().ORVSDI_EnumClose(e); })>;

// Drains the enumeration from wherever it stands, so a board taken earlier is missing from the
// result. Any status but OK ends the loop, and a refused handle therefore looks like an empty
// list. Records are copied with their pointers as they are, so the tests keep the enumeration open
// while they follow them.
std::vector<ORVSDI_EnumData> all_records(ORVSDI_HDEVENUM enumeration) {
    std::vector<ORVSDI_EnumData> records;
    ORVSDI_EnumData record{};
    record.cbSize = sizeof(record);
    // One record serves all calls: a successful call leaves the full record size in cbSize, so it
    // needs no new setting.
    while (sdk().ORVSDI_EnumNext(enumeration, &record) == ORVSDI_STATUS_OK)
        records.push_back(record);
    return records;
}

using Enumerate = SdkTest;

TEST_F(Enumerate, NoBoardGivesNoHandle) {
    boot_boards(0);
    EXPECT_EQ(sdk().ORVSDI_EnumInit(), nullptr);
    EXPECT_TRUE(debugger_.contains(u"No devices present!"));
    EXPECT_EQ(sdk().ORVSDI_Init(), nullptr);
    // Init must fail here without this message, which keeps a machine with no boards apart in the
    // debugger text.
    EXPECT_FALSE(debugger_.contains(u"No device left"));
}

TEST_F(Enumerate, OneBoardRecordThenEnd) {
    boot({{.location = "slot of the test board"}});
    Enumeration enumeration(sdk().ORVSDI_EnumInit());
    ASSERT_NE(enumeration, nullptr);

    ORVSDI_EnumData record{};
    // The size is 8 bytes short and is refused. The refusal must not use up the board: the valid
    // call below still gets slot 1.
    record.cbSize = sizeof(ORVSDI_EnumData) - 8; // a 32-bit client's record
    EXPECT_EQ(sdk().ORVSDI_EnumNext(enumeration.get(), &record), ORVSDI_STATUS_INVALID_PARAMETER);

    // The tail behind the record shows whether the call writes past the structure it knows when
    // the client announces a larger one.
    struct {
        ORVSDI_EnumData data;
        unsigned char beyond[76];
    } large;
    std::memset(&large, 0xA5, sizeof(large));
    // The size has to be set after the fill, which overwrites cbSize too.
    large.data.cbSize = sizeof(large);
    ASSERT_EQ(sdk().ORVSDI_EnumNext(enumeration.get(), &large.data), ORVSDI_STATUS_OK);
    // The size is both input and output: the client's larger value is accepted, then replaced by
    // the size of the record really filled.
    EXPECT_EQ(large.data.cbSize, sizeof(ORVSDI_EnumData));
    EXPECT_EQ(large.beyond[0], 0xA5);
    EXPECT_EQ(large.data.dwSlotNumber, 1u);
    ASSERT_NE(large.data.lpszSlotName, nullptr);
    EXPECT_EQ(std::u16string(large.data.lpszSlotName), u"slot of the test board");
    ASSERT_NE(large.data.pDeviceInterfaceDetailData, nullptr);
    // The detail's cbSize counts the whole block with its path, so it exceeds the bare structure,
    // which has room for one character only.
    EXPECT_GT(large.data.pDeviceInterfaceDetailData->cbSize,
              sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W));

    // The end is lasting: asking again neither restarts the list nor turns into another error.
    for (int call = 0; call < 3; ++call)
        EXPECT_EQ(sdk().ORVSDI_EnumNext(enumeration.get(), &large.data),
                  ORVSDI_STATUS_NO_MORE_DEVICES);
}

TEST_F(Enumerate, LongSlotTextIsCutAndTerminated) {
    boot({{.location = std::string(200, 'x')}});
    Enumeration enumeration(sdk().ORVSDI_EnumInit());
    const auto records = all_records(enumeration.get());
    ASSERT_EQ(records.size(), 1u);
    ASSERT_NE(records[0].lpszSlotName, nullptr);
    // Of 200 characters 127 remain, which with the terminator makes 128 UTF-16 units.
    EXPECT_EQ(std::u16string(records[0].lpszSlotName), std::u16string(127, u'x'));
}

TEST_F(Enumerate, BoardThatDoesNotOpenIsSkippedByInitByHandle) {
    boot_boards(2);
    Enumeration enumeration(sdk().ORVSDI_EnumInit());
    const auto records = all_records(enumeration.get());
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].dwSlotNumber, 1u);
    EXPECT_EQ(records[1].dwSlotNumber, 2u);

    // Boards are indexed from 0 here while slots count from 1, so this removes the board of
    // records[0]. It goes after the listing, which leaves a well-formed record whose board can no
    // longer be opened.
    velm::kernel::test::surprise_remove(0);
    EXPECT_EQ(sdk().ORVSDI_InitByHandle(records[0].pDeviceInterfaceDetailData), nullptr);
    EXPECT_TRUE(debugger_.contains(u"CreateFile(")) << debugger_.text();
    Grabber second(sdk().ORVSDI_InitByHandle(records[1].pDeviceInterfaceDetailData));
    EXPECT_NE(second, nullptr);
}

// Which board an instance holds shows in which removal it handles as its own.
TEST_F(Enumerate, InitOpensTheFirstBoardThatOpens) {
    boot_boards(2);
    Grabber first(sdk().ORVSDI_Init());
    ASSERT_NE(first, nullptr);
    velm::kernel::test::surprise_remove(0);
    ASSERT_TRUE(removals_handled(1));

    // The first board is gone, so this Init has to pass over it and take the second one. The
    // removal count is cumulative, hence 2 below: one for each instance's own board.
    Grabber second(sdk().ORVSDI_Init());
    ASSERT_NE(second, nullptr);
    velm::kernel::test::surprise_remove(1);
    EXPECT_TRUE(removals_handled(2));
}

TEST_F(Enumerate, BadArguments) {
    boot_boards(1);
    Enumeration enumeration(sdk().ORVSDI_EnumInit());
    ORVSDI_EnumData record{};
    record.cbSize = sizeof(record);
    // Each call has just one bad argument, so the expected message can only come from the check of
    // that argument.
    EXPECT_EQ(sdk().ORVSDI_EnumNext(nullptr, &record), ORVSDI_STATUS_INVALID_PARAMETER);
    EXPECT_TRUE(debugger_.contains(u"hDevEnum is NULL"));
    EXPECT_EQ(sdk().ORVSDI_EnumNext(enumeration.get(), nullptr), ORVSDI_STATUS_INVALID_PARAMETER);
    EXPECT_TRUE(debugger_.contains(u"pEnumData is NULL"));
    EXPECT_EQ(sdk().ORVSDI_EnumClose(nullptr), ORVSDI_STATUS_INVALID_PARAMETER);
    EXPECT_EQ(sdk().ORVSDI_InitByHandle(nullptr), nullptr);
    // the failed calls did not advance the enumeration
    EXPECT_EQ(all_records(enumeration.get()).size(), 1u);
}

// A closed enumeration, and an address that never was one, are refused as NULL is.
TEST_F(Enumerate, ClosedAndUnknownHandlesAreRefused) {
    boot_boards(1);
    // A plain pointer is used because the test closes the handle itself and then reuses its value;
    // an Enumeration would close it once more at scope end.
    void* closed = sdk().ORVSDI_EnumInit();
    ASSERT_NE(closed, nullptr);
    ASSERT_EQ(sdk().ORVSDI_EnumClose(closed), ORVSDI_STATUS_OK);
    // This is readable memory with nonzero content, so the refusal cannot rest on a null value or
    // a read fault.
    std::vector<unsigned char> garbage(4096, 0xA5);
    ORVSDI_EnumData record{};
    record.cbSize = sizeof(record);
    for (void* handle : {closed, static_cast<void*>(garbage.data())}) {
        EXPECT_EQ(sdk().ORVSDI_EnumNext(handle, &record), ORVSDI_STATUS_INVALID_PARAMETER);
        EXPECT_EQ(sdk().ORVSDI_EnumClose(handle), ORVSDI_STATUS_INVALID_PARAMETER);
    }
    // Two handles, each passed to EnumNext and EnumClose, give four messages.
    EXPECT_EQ(debugger_.count(u"Invalid hDevEnum"), 4u);
}

TEST_F(Enumerate, PathThatDoesNotOpen) {
    boot_boards(1);
    const std::u16string path = u"\\\\?\\PCI#NO_SUCH_BOARD#{eddE25E4-9980-4876-9217-ad8aa1b92a03}";
    // The path follows the DWORD size field directly, and the +1 makes room for its terminator.
    std::vector<unsigned char> block(sizeof(DWORD) + (path.size() + 1) * sizeof(WCHAR));
    auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_W*>(block.data());
    detail->cbSize = static_cast<DWORD>(block.size());
    std::memcpy(detail->DevicePath, path.c_str(), (path.size() + 1) * sizeof(WCHAR));
    EXPECT_EQ(sdk().ORVSDI_InitByHandle(detail), nullptr);
    // Error 2 is the Win32 code for a file not found: the block passed the argument checks and the
    // path reached the open call.
    EXPECT_TRUE(debugger_.contains(u"failed. GetLastError=2(0x2)")) << debugger_.text();
}

} // namespace
