/*
 * Checks how text descriptions become configurations and machines: defaults, keys and faults,
 * refusals, and the choice of source through VELMORA_SIM. The parser tests look at the returned
 * configuration and error text, while the environment tests build machines and look at their
 * devices. The environment is shared by the whole process, so the fixture clears the variable
 * after each test.
 */
#include "velm/sim/machine.h"
#include "velm_regs.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>

using namespace velm::sim;

namespace {

TEST(Description, DefaultMachineIsOneFreeRunningBoard) {
    MachineConfig config = default_machine_config();
    ASSERT_EQ(config.boards.size(), 1u);
    const BoardConfig& b = config.boards[0];
    EXPECT_EQ(b.device_id, 0x0012);
    EXPECT_EQ(b.vendor_id, VELM_PCI_VENDOR_ID);
    EXPECT_EQ(b.windows, (std::vector<uint64_t>{4096, 4096}));
    EXPECT_EQ(b.uart, UartFarEnd::loopback);
    EXPECT_EQ(b.standard, "1080i50");
    EXPECT_EQ(b.pattern, Pattern::bars);
    EXPECT_EQ(b.audio, AudioContent::tone);
    EXPECT_EQ(b.tone_hz, 1000u);
    EXPECT_FALSE(b.stepped);
}

TEST(Description, ParsesBoardsKeysAndFaults) {
    std::string error;
    // A board's keys may run on over several lines, and a semicolon between keys does not cut the
    // board short: the faults after gap=10; still belong to the second board.
    auto config = parse_machine_description(R"(
        # two boards
        board device=0x0002 windows=1 standard=720p59.94 pattern=ramp audio=none
              uart=peer mode=stepped slot=4 location="PCI bus 9, device 1, function 0"
        board bars=4096,4096,8192 i2c-busy=7 dma-busy=0 regset=1 gap=10;
              fault=loss@100 fault=change@200+5:1080p25 fault=abort@3:1 fault=i2c-stuck
        )",
                                            error);
    ASSERT_TRUE(config) << error;
    ASSERT_EQ(config->boards.size(), 2u);
    const BoardConfig& a = config->boards[0];
    EXPECT_EQ(a.device_id, 2);
    EXPECT_EQ(a.windows.size(), 1u);
    EXPECT_EQ(a.standard, "720p59.94");
    EXPECT_EQ(a.pattern, Pattern::ramp);
    EXPECT_EQ(a.audio, AudioContent::none);
    EXPECT_EQ(a.uart, UartFarEnd::peer);
    EXPECT_TRUE(a.stepped);
    EXPECT_EQ(a.slot, 4u);
    EXPECT_EQ(a.location, "PCI bus 9, device 1, function 0");
    const BoardConfig& b = config->boards[1];
    EXPECT_EQ(b.windows, (std::vector<uint64_t>{4096, 4096, 8192}));
    EXPECT_EQ(b.i2c_busy_reads, 7u);
    EXPECT_EQ(b.dma_busy_reads, 0u);
    EXPECT_EQ(b.receiver_register_set, 1u);
    EXPECT_TRUE(b.i2c_stuck);
    ASSERT_EQ(b.faults.size(), 3u);
    EXPECT_EQ(b.faults[0].kind, ScheduledKind::signal_loss);
    // The board's gap=10 is not copied into its faults: loss@100 leaves the gap unset, and
    // change@200+5 carries its own 5.
    EXPECT_FALSE(b.faults[0].gap);
    EXPECT_EQ(b.faults[1].kind, ScheduledKind::format_change);
    EXPECT_EQ(b.faults[1].gap, 5u);
    EXPECT_EQ(b.faults[1].standard, "1080p25");
    // abort@3:1 means frame 3 on channel 1.
    EXPECT_EQ(b.faults[2].one_shot, OneShotFault::dma_abort);
    EXPECT_EQ(b.faults[2].channel, 1u);
    EXPECT_EQ(b.faults[2].frame, 3u);
}

TEST(Description, RefusesWhatItDoesNotKnow) {
    // Keys without a leading board word are accepted elsewhere, so these entries must fail for
    // their own key, value or form. For example, 0x10000 is one past the largest 16-bit device ID.
    const char* bad[] = {
        "colour=red",     "standard=1080p61", "windows=7",      "bars=4096,1000",
        "device=0x10000", "fault=loss",       "fault=change@3", "fault=abort@1:2",
        "mode=fast",      "location=\"open",  "board standard", "tone=0",
    };
    for (const char* text : bad) {
        std::string error;
        EXPECT_FALSE(parse_machine_description(text, error)) << text;
        EXPECT_FALSE(error.empty()) << text;
    }
    std::string error;
    auto empty = parse_machine_description("# nothing\n", error);
    // Text with only a comment is a success with no boards, unlike the default machine, which has
    // one.
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->boards.empty());
}

class Environment : public ::testing::Test {
protected:
    // Runs after a failed ASSERT too, so a leftover description cannot reach a later test.
    void TearDown() override { unsetenv("VELMORA_SIM"); }
};

TEST_F(Environment, VelmoraSimHoldsADescriptionOrAFilePath) {
    // The variable may already be set where the tests run, so it is cleared to reach the default
    // machine.
    unsetenv("VELMORA_SIM");
    EXPECT_EQ(machine_from_environment()->devices().size(), 1u);

    setenv("VELMORA_SIM", "board mode=stepped; board mode=stepped slot=9", 1);
    auto devices = machine_from_environment()->devices();
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_EQ(devices[1]->slot(), 9u);

    auto path = std::filesystem::temp_directory_path() / "velm_sim_description_test.txt";
    // The temporary stream closes at the end of this statement, so the text is in the file before
    // the machine is built.
    std::ofstream(path) << "board mode=stepped device=0x0002\n";
    setenv("VELMORA_SIM", path.c_str(), 1);
    devices = machine_from_environment()->devices();
    // Removed ahead of the ASSERT, which could leave the test early.
    std::filesystem::remove(path);
    ASSERT_EQ(devices.size(), 1u);
    uint16_t device = 0;
    // Offset 2 of PCI configuration space holds the device ID, which shows that the file's text
    // was used.
    devices[0]->read_config(2, &device, 2);
    EXPECT_EQ(device, 0x0002);

    setenv("VELMORA_SIM", "standard=bogus", 1);
    // A description that does not parse gives a machine without devices, not the default board.
    EXPECT_TRUE(machine_from_environment()->devices().empty());
}

// The kernel layer loads the library by path and asks its entry point; in a program that links
// the library that is the linked instance, whose boards the program reaches.
TEST_F(Environment, TheLoadedLibraryIsTheLinkedInstance) {
    void* library = dlopen(VELM_SIM_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    auto entry = reinterpret_cast<MachineEntryPoint>(dlsym(library, kMachineEntryPoint));
    // Equal addresses show that dlopen returned the instance already linked in, not a second copy
    // with its own state.
    EXPECT_EQ(entry, &velm_sim_machine_from_environment);
    setenv("VELMORA_SIM", "board mode=stepped; board mode=stepped", 1);
    std::shared_ptr<Machine> machine;
    entry(&machine);
    auto sim = std::dynamic_pointer_cast<SimMachine>(machine);
    ASSERT_NE(sim, nullptr);
    EXPECT_EQ(sim->board_count(), 2u);
    // This drops one reference only. The linked library stays loaded for machine and sim, which
    // are destroyed after this line.
    dlclose(library);
}

} // namespace
