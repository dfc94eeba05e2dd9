// The kernel layer boots on the machine of VELMORA_SIM by itself: this program does not link the
// simulation library, as a client of the installed SDK does not.
#include "kernel_fixture.h"

#include <dlfcn.h>

namespace velm::kernel::testkit {
namespace {

class EnvironmentBoot : public KernelTest {
protected:
    void SetUp() override {
        KernelTest::SetUp();
        set_driver_image_path(VELM_TEST_DRIVER);
        setenv("VELMORA_SIM_LIBRARY", VELM_SIM_LIBRARY, 1);
    }
    void TearDown() override {
        unsetenv("VELMORA_SIM_LIBRARY");
        unsetenv("VELMORA_SIM");
        KernelTest::TearDown();
    }

    static void set_driver_image_path(const std::string& path) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE,
                                  u"SYSTEM\\CurrentControlSet\\Services\\VELMKD", 0, nullptr, 0,
                                  KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        std::u16string value(path.begin(), path.end());
        EXPECT_EQ(RegSetValueExW(key, u"ImagePath", 0, REG_SZ,
                                 reinterpret_cast<const BYTE*>(value.c_str()),
                                 DWORD((value.size() + 1) * sizeof(char16_t))),
                  ERROR_SUCCESS);
        RegCloseKey(key);
    }

    // Opens each board's device the way a client does (which boots the kernel), until one is
    // missing; returns how many opened.
    static size_t boards_a_client_sees() {
        size_t count = 0;
        for (;; count++) {
            HANDLE h = open(count);
            if (h == INVALID_HANDLE_VALUE)
                return count;
            CloseHandle(h);
        }
    }
};

TEST_F(EnvironmentBoot, FindsTheBoardsOfTheDescriptionWithoutLinkingTheSimulation) {
    ASSERT_EQ(dlopen(VELM_SIM_LIBRARY, RTLD_NOW | RTLD_NOLOAD), nullptr)
        << "this program must not link the simulation";
    setenv("VELMORA_SIM", "board mode=stepped; board mode=stepped device=0x0002", 1);
    EXPECT_EQ(boards_a_client_sees(), 2u);
    EXPECT_TRUE(test::device_started(1));
    EXPECT_FALSE(test::device_started(2));
}

TEST_F(EnvironmentBoot, WithoutTheSimulationTheMachineHasNoBoards) {
    const struct {
        const char* name;
        std::string library;
    } cases[] = {
        {"missing file", "/nonexistent/libvelmsim.so"},
        {"library without the entry point", VELM_TEST_DRIVER},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::shutdown();
        setenv("VELMORA_SIM_LIBRARY", c.library.c_str(), 1);
        EXPECT_EQ(boards_a_client_sees(), 0u);
        EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
        EXPECT_FALSE(test::device_started(0));
    }
}

TEST_F(EnvironmentBoot, ADescriptionWithoutBoardsGivesNone) {
    setenv("VELMORA_SIM", "# no board", 1);
    EXPECT_EQ(boards_a_client_sees(), 0u);
}

} // namespace
} // namespace velm::kernel::testkit
