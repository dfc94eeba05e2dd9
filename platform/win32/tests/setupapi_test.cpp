// SetupAPI device-interface enumeration over a provider that lists fixed interfaces.
#include "setupapi.h"
#include "windows.h"

#include "velm/win32/devio.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace {

using velm::win32::DeviceInterfaceEntry;

// The two GUIDs must differ in their first field, the only part FakeProvider looks at.
DEFINE_GUID(kMainClass, 0x11111111, 0x2222, 0x3333, 0x44, 0x44, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55);
DEFINE_GUID(kUartClass, 0x66666666, 0x7777, 0x8888, 0x99, 0x99, 0xaa, 0xaa, 0xaa, 0xaa, 0xaa, 0xaa);

// Boards A and B have the same vendor and device numbers and differ only in the part after them,
// so telling them apart takes the whole string.
constexpr char16_t kBoardA[] = u"\\\\?\\pci#ven_1234&dev_0012#4&aa&0&0008";
constexpr char16_t kBoardB[] = u"\\\\?\\pci#ven_1234&dev_0012#4&bb&0&0010";
constexpr char16_t kBoardC[] = u"\\\\?\\pci#ven_1234&dev_0002#4&cc&0&0018";

// A record with its cbSize set, the way callers prepare them.
template <class T> T sized(DWORD size = sizeof(T)) {
    // All other fields start at zero. A test passes size only when it wants a wrong cbSize.
    T record{};
    record.cbSize = size;
    return record;
}

// The board part is what the main and UART paths of one board have in common. The entries give a
// path and an active flag and no device, so this part is what ties them to one device.
std::u16string path(const char16_t* board, const char16_t* rest) {
    return std::u16string(board) + rest;
}

// Only interfaces() does real work. Opening and submitting fail with fixed error statuses, since
// these tests list devices and never talk to them.
class FakeProvider final : public velm::win32::DeviceIoProvider {
public:
    NTSTATUS open(std::u16string_view, DWORD, DWORD, uint64_t*) override {
        return (NTSTATUS)0xC0000034;
    }
    void close(uint64_t) override {}
    NTSTATUS submit(uint64_t, uint64_t, const velm::win32::DeviceIoRequest&,
                    velm::win32::DeviceIoCompletion*) override {
        return (NTSTATUS)0xC0000008;
    }
    void cancel(uint64_t, uint64_t) override {}
    // Returns copies in list order and leaves out inactive entries if present_only is set: the
    // main class gives two of its three entries with it and all three without. A class that was
    // never filled in gives an empty list.
    std::vector<DeviceInterfaceEntry> interfaces(const GUID& guid, bool present_only) override {
        std::vector<DeviceInterfaceEntry> out;
        for (auto& e : lists[guid.Data1])
            if (e.active || !present_only)
                out.push_back(e);
        return out;
    }
    // Keyed by the Data1 field of the class GUID. Tests may change it after the provider is
    // registered.
    std::map<uint32_t, std::vector<DeviceInterfaceEntry>> lists;
};

// Registers its own member as the provider, by pointer, so TearDown has to take the registration
// back before the fixture is destroyed.
class SetupApi : public ::testing::Test {
protected:
    void SetUp() override {
        provider_.lists[kMainClass.Data1] = {
            {path(kBoardA, u"#{main}\\velm_main_00"), true},
            {path(kBoardB, u"#{main}\\velm_main_01"), false}, // removed board
            {path(kBoardC, u"#{main}\\velm_main_02"), true},
        };
        // Board C stands before board A here, the reverse of the main list, so a test can tell the
        // provider's order from the order of the set's devices.
        provider_.lists[kUartClass.Data1] = {
            {path(kBoardC, u"#{uart}\\velm_uart_02"), true},
            {path(kBoardA, u"#{uart}\\velm_uart_00"), true},
            {u"\\\\?\\root#other#0000#{uart}\\x", true}, // a device outside the set
        };
        velm::win32::register_device_provider(&provider_);
    }
    void TearDown() override { velm::win32::register_device_provider(nullptr); }

    // The device paths of `interface_class` in a set, in enumeration order, with their flags.
    static std::vector<std::pair<std::u16string, DWORD>> list(HDEVINFO set, const GUID& cls,
                                                              PSP_DEVINFO_DATA device = nullptr) {
        // Walks the indexes until the enumeration fails and asks for each path in two calls, the
        // first for the size and the second for the text. Passing device limits the walk to that
        // device's interfaces.
        std::vector<std::pair<std::u16string, DWORD>> out;
        auto data = sized<SP_DEVICE_INTERFACE_DATA>();
        for (DWORD i = 0; SetupDiEnumDeviceInterfaces(set, device, &cls, i, &data); i++) {
            DWORD required = 0;
            EXPECT_FALSE(
                SetupDiGetDeviceInterfaceDetailW(set, &data, nullptr, 0, &required, nullptr));
            EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
            // Rounds up to whole 8-byte words, which also aligns the record: 78 bytes need (78 +
            // 7) / 8 = 10 words.
            std::vector<uint64_t> storage((required + 7) / 8);
            auto* detail = reinterpret_cast<PSP_DEVICE_INTERFACE_DETAIL_DATA_W>(storage.data());
            // cbSize states the fixed size of the structure, 8, and not the size of the buffer
            // behind it.
            detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
            EXPECT_TRUE(
                SetupDiGetDeviceInterfaceDetailW(set, &data, detail, required, nullptr, nullptr));
            std::u16string p(detail->DevicePath);
            // The size counts from the offset of the path, 4, and not from the structure's padded
            // size of 8. A path of 36 characters needs 4 + 37 * 2 = 78 bytes.
            EXPECT_EQ(required, offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_W, DevicePath) +
                                    (p.size() + 1) * sizeof(WCHAR));
            out.push_back({p, data.Flags});
        }
        // The loop stops on any failure; only this error means that it stopped at the end of the
        // list.
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_NO_MORE_ITEMS);
        return out;
    }

    FakeProvider provider_;
};

// Callers put these sizes into cbSize, so they are part of the interface. Both 32-byte records are
// 4 + 16 + 4 bytes and an 8-byte pointer; the detail record is 4 + 2 bytes, padded to 8.
TEST_F(SetupApi, RecordSizesMatchTheSixtyFourBitLayout) {
    EXPECT_EQ(sizeof(SP_DEVICE_INTERFACE_DATA), 32u);
    EXPECT_EQ(sizeof(SP_DEVINFO_DATA), 32u);
    EXPECT_EQ(sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W), 8u);
    EXPECT_EQ(offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_W, DevicePath), 4u);
}

// Board B is inactive, so A and C remain, in the order the provider gave them.
TEST_F(SetupApi, PresentInterfacesInProviderOrderThenNoMoreItems) {
    HDEVINFO set =
        SetupDiGetClassDevsW(&kMainClass, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    ASSERT_NE(set, INVALID_HANDLE_VALUE);
    auto found = list(set, kMainClass);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].first, path(kBoardA, u"#{main}\\velm_main_00"));
    EXPECT_EQ(found[1].first, path(kBoardC, u"#{main}\\velm_main_02"));
    EXPECT_EQ(found[0].second, (DWORD)SPINT_ACTIVE);
    auto data = sized<SP_DEVICE_INTERFACE_DATA>();
    // An index far past the end gives the same error as the first one past it.
    EXPECT_FALSE(SetupDiEnumDeviceInterfaces(set, nullptr, &kMainClass, 7, &data));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_NO_MORE_ITEMS);
    EXPECT_TRUE(SetupDiDestroyDeviceInfoList(set));
}

TEST_F(SetupApi, WithoutPresentFlagRemovedInterfacesAreListedInactive) {
    // Without DIGCF_PRESENT the provider is asked for inactive entries too, and board B shows up
    // with its active flag clear.
    HDEVINFO set = SetupDiGetClassDevsW(&kMainClass, nullptr, nullptr, DIGCF_DEVICEINTERFACE);
    auto found = list(set, kMainClass);
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[1].first, path(kBoardB, u"#{main}\\velm_main_01"));
    EXPECT_EQ(found[1].second, 0u);
    SetupDiDestroyDeviceInfoList(set);
}

TEST_F(SetupApi, SetIsASnapshot) {
    HDEVINFO set =
        SetupDiGetClassDevsW(&kMainClass, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    provider_.lists[kMainClass.Data1][1].active = true;
    provider_.lists[kMainClass.Data1].erase(provider_.lists[kMainClass.Data1].begin());
    EXPECT_EQ(list(set, kMainClass).size(), 2u);
    SetupDiDestroyDeviceInfoList(set);
}

// The set is made from the main class and so holds boards A and C. Asking it for the UART class
// gives the UARTs of those two boards in the provider's order and drops the root#other entry,
// whose device is not in the set.
TEST_F(SetupApi, OtherClassesListOnlyTheSetsDevices) {
    HDEVINFO set =
        SetupDiGetClassDevsW(&kMainClass, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    auto uarts = list(set, kUartClass);
    ASSERT_EQ(uarts.size(), 2u);
    EXPECT_EQ(uarts[0].first, path(kBoardC, u"#{uart}\\velm_uart_02"));
    EXPECT_EQ(uarts[1].first, path(kBoardA, u"#{uart}\\velm_uart_00"));

    // The device of board A's main interface narrows the UART list to board A.
    auto data = sized<SP_DEVICE_INTERFACE_DATA>();
    ASSERT_TRUE(SetupDiEnumDeviceInterfaces(set, nullptr, &kMainClass, 0, &data));
    auto device = sized<SP_DEVINFO_DATA>();
    DWORD required;
    // With no buffer this call fails just as in list(), but it must fill in device all the same,
    // because the next enumeration filters by it.
    SetupDiGetDeviceInterfaceDetailW(set, &data, nullptr, 0, &required, &device);
    auto of_a = list(set, kUartClass, &device);
    ASSERT_EQ(of_a.size(), 1u);
    EXPECT_EQ(of_a[0].first, path(kBoardA, u"#{uart}\\velm_uart_00"));
    SetupDiDestroyDeviceInfoList(set);
}

TEST_F(SetupApi, DetailArgumentsAreChecked) {
    HDEVINFO set =
        SetupDiGetClassDevsW(&kMainClass, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    auto data = sized<SP_DEVICE_INTERFACE_DATA>();
    ASSERT_TRUE(SetupDiEnumDeviceInterfaces(set, nullptr, &kMainClass, 0, &data));
    std::vector<uint64_t> storage(64);
    auto* detail = reinterpret_cast<PSP_DEVICE_INTERFACE_DETAIL_DATA_W>(storage.data());
    const DWORD big = (DWORD)(storage.size() * 8);
    // Each row breaks one rule. A buffer of 5 bytes cannot hold even the fixed 8 and counts as
    // invalid, while one of exactly 8 is valid but too small for the path, which is a different
    // error.
    struct Case {
        const char* what;
        DWORD cb_size;
        bool with_buffer;
        DWORD buffer_size;
        DWORD error;
    } cases[] = {
        {"no buffer but a size", 8, false, 16, ERROR_INVALID_USER_BUFFER},
        {"cbSize of the whole block", big, true, big, ERROR_INVALID_USER_BUFFER},
        {"cbSize of the 32-bit layout", 6, true, big, ERROR_INVALID_USER_BUFFER},
        {"buffer below the fixed part", 8, true, 5, ERROR_INVALID_USER_BUFFER},
        {"buffer below the path", 8, true, 8, ERROR_INSUFFICIENT_BUFFER},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        detail->cbSize = c.cb_size;
        DWORD required = 0;
        EXPECT_FALSE(SetupDiGetDeviceInterfaceDetailW(set, &data, c.with_buffer ? detail : nullptr,
                                                      c.buffer_size, &required, nullptr));
        EXPECT_EQ(GetLastError(), c.error);
    }

    detail->cbSize = sizeof(*detail);
    SP_DEVICE_INTERFACE_DATA wrong = data;
    // 28 is the size the record has with a 4-byte pointer: 4 + 16 + 4 + 4.
    wrong.cbSize = 28;
    EXPECT_FALSE(SetupDiGetDeviceInterfaceDetailW(set, &wrong, detail, big, nullptr, nullptr));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_USER_BUFFER);
    // Starts again from the good record, so that Reserved is the only thing wrong with it.
    wrong = data;
    wrong.Reserved = 99; // not an interface of this set
    EXPECT_FALSE(SetupDiGetDeviceInterfaceDetailW(set, &wrong, detail, big, nullptr, nullptr));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
    // The device record is optional, but once passed its cbSize is checked too, and a wrong one
    // fails the call although the path would fit.
    auto device = sized<SP_DEVINFO_DATA>(sizeof(SP_DEVINFO_DATA) - 4);
    EXPECT_FALSE(SetupDiGetDeviceInterfaceDetailW(set, &data, detail, big, nullptr, &device));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_USER_BUFFER);
    SetupDiDestroyDeviceInfoList(set);
}

TEST_F(SetupApi, BadSetsAndArgumentsGiveWindowsErrors) {
    // Failure shows as INVALID_HANDLE_VALUE and not as null, so callers have to compare with that.
    EXPECT_EQ(SetupDiGetClassDevsW(nullptr, nullptr, nullptr, DIGCF_DEVICEINTERFACE),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);

    HDEVINFO set =
        SetupDiGetClassDevsW(&kMainClass, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    // One byte too many is refused as well: cbSize must match exactly, not just be large enough.
    auto data = sized<SP_DEVICE_INTERFACE_DATA>(sizeof(SP_DEVICE_INTERFACE_DATA) + 1);
    EXPECT_FALSE(SetupDiEnumDeviceInterfaces(set, nullptr, &kMainClass, 0, &data));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_USER_BUFFER);
    // With the size put right, the missing class is the only error left for the next call to
    // report.
    data.cbSize = sizeof(data);
    EXPECT_FALSE(SetupDiEnumDeviceInterfaces(set, nullptr, nullptr, 0, &data));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
    EXPECT_TRUE(SetupDiDestroyDeviceInfoList(set));

    // The handle is dead after the first destroy. Destroying it again and enumerating through it
    // must both report an invalid handle.
    EXPECT_FALSE(SetupDiDestroyDeviceInfoList(set));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
    EXPECT_FALSE(SetupDiEnumDeviceInterfaces(set, nullptr, &kMainClass, 0, &data));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
    EXPECT_FALSE(SetupDiGetDeviceInterfaceDetailW(INVALID_HANDLE_VALUE, &data, nullptr, 0, nullptr,
                                                  nullptr));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
}

} // namespace
