// ZwCreateFile on names in the object namespace: device names, DOS names and their aliases,
// symbolic links and interface links open the device they lead to; other names are not found.
// This is how a driver tells whether a DOS name such as COM5 is already taken.
#include "kernel_fixture.h"

#include "setupapi.h"

namespace {

using namespace velm::kernel;

// Opens names through ZwCreateFile and checks which ones lead to the test card. The tests go
// through probe, which opens an existing name and closes it again, or through create when they
// need to keep the handle or choose the disposition. Links are made and deleted with the kernel's
// symbolic link calls, and the interface link is looked up through the setup API. Each test starts
// from one booted card, so board 0 is the one that exists.
class Namespace : public testkit::KernelTest {
protected:
    void SetUp() override {
        KernelTest::SetUp();
        boot();
    }

    static UNICODE_STRING unicode(const std::u16string& text) {
        return {(USHORT)(text.size() * 2), (USHORT)(text.size() * 2),
                const_cast<PWCH>(text.data())};
    }

    static NTSTATUS create(const std::u16string& name, ACCESS_MASK access, ULONG disposition,
                           HANDLE* handle, ULONG_PTR* information = nullptr) {
        UNICODE_STRING text = unicode(name);
        OBJECT_ATTRIBUTES attributes;
        // Case-insensitive lookup lets vtest_00 find VTEST_00. The result is a kernel handle, so
        // it is closed with ZwClose.
        InitializeObjectAttributes(&attributes, &text, OBJ_CASE_INSENSITIVE | OBJ_KERNEL_HANDLE,
                                   nullptr, nullptr);
        IO_STATUS_BLOCK io{};
        NTSTATUS status = ZwCreateFile(handle, access, &attributes, &io, nullptr,
                                       FILE_ATTRIBUTE_NORMAL, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                       disposition, FILE_SYNCHRONOUS_IO_NONALERT, nullptr, 0);
        // The block starts zeroed, which reads as success, so a failing call that leaves it
        // unfilled is caught here.
        EXPECT_EQ(io.Status, status);
        if (information)
            *information = io.Information;
        return status;
    }

    // ZwCreateFile the way a driver probes a name; the handle is closed again.
    static NTSTATUS probe(const std::u16string& name, ULONG_PTR* information = nullptr) {
        HANDLE handle = nullptr;
        NTSTATUS status = create(name, GENERIC_READ | SYNCHRONIZE, FILE_OPEN, &handle, information);
        // A failed open leaves no handle to close.
        if (NT_SUCCESS(status)) {
            EXPECT_EQ(ZwClose(handle), STATUS_SUCCESS);
        }
        return status;
    }

    static NTSTATUS link(const std::u16string& name, const std::u16string& target) {
        UNICODE_STRING from = unicode(name), to = unicode(target);
        return IoCreateSymbolicLink(&from, &to);
    }
    static NTSTATUS unlink(const std::u16string& name) {
        UNICODE_STRING from = unicode(name);
        return IoDeleteSymbolicLink(&from);
    }

    // The interface link of board 0 as the kernel names it ("\??\pci#...#{...}\vtest_00").
    static std::u16string interface_link() {
        HDEVINFO set = SetupDiGetClassDevsW(&GUID_DEVINTERFACE_VTEST, nullptr, nullptr,
                                            DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
        SP_DEVICE_INTERFACE_DATA data{};
        data.cbSize = sizeof(data);
        EXPECT_TRUE(SetupDiEnumDeviceInterfaces(set, nullptr, &GUID_DEVINTERFACE_VTEST, 0, &data));
        // 64 elements of 8 bytes make the 512 bytes passed below, aligned well enough for the
        // structure laid over them.
        std::vector<uint64_t> storage(64);
        auto* detail = reinterpret_cast<PSP_DEVICE_INTERFACE_DETAIL_DATA_W>(storage.data());
        // cbSize is the size of the fixed structure, not of the buffer with the path behind it.
        detail->cbSize = sizeof(*detail);
        EXPECT_TRUE(SetupDiGetDeviceInterfaceDetailW(set, &data, detail, 512, nullptr, nullptr));
        SetupDiDestroyDeviceInfoList(set);
        return u"\\??\\" + std::u16string(detail->DevicePath).substr(4);
    }
};

TEST_F(Namespace, EveryNameOfTheDeviceOpensIt) {
    for (std::u16string name : {u"\\Device\\VTEST_00", u"\\??\\VTEST_00", u"\\DosDevices\\vtest_00",
                                u"\\GLOBAL??\\VTEST_00"}) {
        ULONG_PTR information = 0;
        EXPECT_EQ(probe(name, &information), STATUS_SUCCESS);
        EXPECT_EQ(information, (ULONG_PTR)FILE_OPENED);
    }
    EXPECT_EQ(probe(interface_link()), STATUS_SUCCESS);
    // A name below the device opens it too; a prefix alone or another name opens nothing.
    EXPECT_EQ(probe(u"\\DosDevices\\VTEST_00\\below"), STATUS_SUCCESS);
    EXPECT_EQ(probe(u"\\GLOBAL??\\vtest_00\\below"), STATUS_SUCCESS);
    // In turn: a bare prefix without and with its backslash, a name one character short, one that
    // is a character too long, and a device path put behind a DOS prefix.
    for (std::u16string name : {u"\\DosDevices", u"\\DosDevices\\", u"\\GLOBAL??\\VTEST_0",
                                u"\\??\\VTEST_001", u"\\DosDevices\\Device\\VTEST_00"})
        EXPECT_EQ(probe(name), STATUS_OBJECT_NAME_NOT_FOUND)
            << std::string(name.begin(), name.end());
}

TEST_F(Namespace, DosNameIsTakenOnlyWhileItsLinkExists) {
    const std::u16string com5 = u"\\DosDevices\\COM5";
    EXPECT_EQ(probe(u"\\??\\COM5"), STATUS_OBJECT_NAME_NOT_FOUND);
    // The target is itself a link, so opening COM5 has to follow two steps to reach the device.
    ASSERT_EQ(link(com5, interface_link()), STATUS_SUCCESS);
    EXPECT_EQ(probe(u"\\??\\COM5"), STATUS_SUCCESS);
    // The collision is on the name: it is refused even though the new target leads to the same
    // device.
    EXPECT_EQ(link(com5, u"\\Device\\VTEST_00"), STATUS_OBJECT_NAME_COLLISION);
    EXPECT_EQ(unlink(com5), STATUS_SUCCESS);
    EXPECT_EQ(probe(u"\\??\\COM5"), STATUS_OBJECT_NAME_NOT_FOUND);
    EXPECT_EQ(unlink(com5), STATUS_OBJECT_NAME_NOT_FOUND);
    // Only board 0 was booted, so a well-formed device name for board 7 finds nothing.
    EXPECT_EQ(probe(u"\\Device\\VTEST_07"), STATUS_OBJECT_NAME_NOT_FOUND);
}

TEST_F(Namespace, DrivePathsStayFiles) {
    const std::u16string name = u"\\??\\c:\\probe.txt";
    HANDLE handle;
    // FILE_OPEN_IF creates the file if it is absent. The probe afterwards uses FILE_OPEN, which
    // succeeds only because the file now exists.
    ASSERT_EQ(create(name, GENERIC_WRITE, FILE_OPEN_IF, &handle), STATUS_SUCCESS);
    ZwClose(handle);
    EXPECT_EQ(probe(name), STATUS_SUCCESS);
}

TEST_F(Namespace, KernelHandleKeepsARemovedDeviceUntilClosed) {
    const std::u16string name = u"\\??\\VTEST_00";
    HANDLE handle;
    ASSERT_EQ(create(name, GENERIC_READ, FILE_OPEN, &handle), STATUS_SUCCESS);
    test::surprise_remove(0);
    test::wait_pnp_idle();
    // The open kernel handle holds the removed device, so the driver cannot unload although the
    // removal has been processed.
    EXPECT_TRUE(test::driver_loaded());
    // New opens fail all the same: the name goes with the device, not with the last handle.
    EXPECT_EQ(probe(name), STATUS_OBJECT_NAME_NOT_FOUND);
    EXPECT_EQ(ZwClose(handle), STATUS_SUCCESS);
    // Closing the last handle lets the unload go ahead, and this waits for it before looking.
    test::wait_pnp_idle();
    EXPECT_FALSE(test::driver_loaded());
    // The value was given up by the first close, so a second one is refused.
    EXPECT_EQ(ZwClose(handle), STATUS_INVALID_HANDLE);
}

} // namespace
