// FGInit in both class-record layouts, read at the layouts' byte offsets, and a host that
// refuses a module of the other version.
#include "halcon_fixture.h"

#include <cstring>

namespace halcon_test {
namespace {

using velm::halconhost::InterfaceModule;

// Copies the bytes out instead of casting the address, which avoids alignment and aliasing
// trouble; T must be trivially copyable.
template <class T> T at(const void* record, size_t offset) {
    T value;
    std::memcpy(&value, static_cast<const uint8_t*>(record) + offset, sizeof value);
    return value;
}

// Where the defaults and the instance entries lie in each layout.
struct Layout {
    // Both are byte offsets from the start of the class record.
    size_t defaults;
    size_t instances;
};
// Version 4 places both parts 16 bytes later than version 3: 136 against 120, and 1048 against
// 1032. In version 3 the defaults follow the last callback directly.
Layout layout_of(int32_t version) {
    return version == 4 ? Layout{136, 1048} : Layout{120, 1032};
}

// Runs the test once for each build in kBuilds, with that build's own layout.
class FgInit : public HalconTest, public ::testing::WithParamInterface<Build> {};

TEST_P(FgInit, FillsTheClassRecordOfItsLayout) {
    const Build& build = GetParam();
    HAcqErr result = 0;
    std::string error;
    auto module = InterfaceModule::load(build.path, build.version, result, error);
    ASSERT_TRUE(module) << error;
    const void* record = module->record();
    // The four 32-bit fields at 0, 4, 8 and 12 are version, enabled, open_instances and
    // max_instances. They are read by offset, so a shifted field fails even if the headers agree
    // with each other.
    EXPECT_EQ(at<int32_t>(record, 0), build.version);
    EXPECT_EQ(at<int32_t>(record, 4), 1);
    EXPECT_EQ(at<int32_t>(record, 8), 0);
    EXPECT_EQ(at<int32_t>(record, 12), 64);

    // The entries past the four the host drives: which answer "not supported" and which 1.
    HAcqClassV3& head = module->head();
    HAcqProcRecord proc{"test"};
    HAcqImage images[HACQ_MAX_GRAB_IMAGES] = {};
    int32_t count = 0;
    Hcpar pars[HACQ_MAX_PARAM_VALUES] = {};
    Hcpar* table = nullptr;
    void* region = nullptr;
    // A null instance will do, as these entries read none of their arguments.
    HAcqInstance* none = nullptr;
    EXPECT_EQ(head.grab_start(&proc, none, -1), HACQ_ERR_NOT_SUPPORTED);
    EXPECT_EQ(head.grab_async(&proc, none, images, &count, -1), HACQ_ERR_NOT_SUPPORTED);
    EXPECT_EQ(head.grab_region(&proc, none, images, &count, &region), HACQ_ERR_NOT_SUPPORTED);
    EXPECT_EQ(head.grab_region_async(&proc, none, images, &count, &region, -1),
              HACQ_ERR_NOT_SUPPORTED);
    // The two parameter entries answer HACQ_OK, unlike the table entries after them.
    EXPECT_EQ(head.set_param(&proc, none, "volatile", pars, 1), HACQ_OK);
    EXPECT_EQ(head.get_param(&proc, none, "volatile", pars, &count), HACQ_OK);
    EXPECT_EQ(head.set_table(&proc, none, "lut", pars, 1), HACQ_ERR_NOT_SUPPORTED);
    EXPECT_EQ(head.get_table(&proc, none, "lut", &table, &count), HACQ_ERR_NOT_SUPPORTED);
    // Thirteen pointers of 8 bytes, at 16 to 112; the range is the same in both layouts, which is
    // why the version 3 head serves to call either build.
    for (size_t offset = 16; offset < 120; offset += 8)
        EXPECT_NE(at<void*>(record, offset), nullptr) << "callback at " << offset;

    const Layout layout = layout_of(build.version);
    struct Default {
        int32_t type;
        int64_t l;
        double d;
        const char* s;
    };
    // In order of the defaults array that FGInit fills. Only the member named by the type is
    // compared; the others are fillers.
    const Default want[HACQ_NUM_DEFAULTS] = {
        {HACQ_PAR_INT, 1, 0, nullptr},   {HACQ_PAR_INT, 1, 0, nullptr},
        {HACQ_PAR_INT, 0, 0, nullptr},   {HACQ_PAR_INT, 0, 0, nullptr},
        {HACQ_PAR_INT, 0, 0, nullptr},   {HACQ_PAR_INT, 0, 0, nullptr},
        {HACQ_PAR_INT, 2, 0, nullptr},   {HACQ_PAR_INT, 8, 0, nullptr},
        {HACQ_PAR_STRING, 0, 0, "gray"}, {HACQ_PAR_DOUBLE, 0, 1.0, nullptr},
        {HACQ_PAR_INT, 0, 0, nullptr},   {HACQ_PAR_STRING, 0, 0, "auto"},
        {HACQ_PAR_STRING, 0, 0, "0"},    {HACQ_PAR_INT, 0, 0, nullptr},
        {HACQ_PAR_INT, 0, 0, nullptr}};
    for (int i = 0; i < HACQ_NUM_DEFAULTS; ++i) {
        SCOPED_TRACE("default " + std::to_string(i));
        // An Hcpar takes 16 bytes, so default 8, "gray", lies at 120 + 128 = 248 in version 3 and
        // at 264 in version 4.
        const Hcpar par = at<Hcpar>(record, layout.defaults + 16 * size_t(i));
        // An assertion that ends the test, because with a wrong type the checks below would read
        // the wrong member, for example an integer as a text pointer.
        ASSERT_EQ(par.type, want[i].type);
        if (par.type == HACQ_PAR_INT)
            EXPECT_EQ(par.par.l, want[i].l);
        else if (par.type == HACQ_PAR_DOUBLE)
            EXPECT_EQ(par.par.d, want[i].d);
        else
            EXPECT_STREQ(par.par.s, want[i].s);
    }

    // Every instance gets slot 0 and the first instance entry.
    for (int round = 0; round < 2; ++round) {
        // Starts at -1, so the 0 expected below must have been written by the callback. The second
        // round shows that a repeated request does not move on to another entry.
        int32_t slot = -1;
        HAcqInstance* instance = head.request_instance(&proc, &slot);
        EXPECT_EQ(slot, 0);
        // Compares addresses, which ties the returned instance to the layout's offset and not just
        // to a valid pointer.
        EXPECT_EQ(reinterpret_cast<const uint8_t*>(instance),
                  static_cast<const uint8_t*>(record) + layout.instances);
    }
}

// Names each case after its build, so a failure shows which one broke.
INSTANTIATE_TEST_SUITE_P(Builds, FgInit, ::testing::ValuesIn(kBuilds),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HalconTest, AHostOfTheOtherVersionRefusesTheModule) {
    for (const Build& build : kBuilds) {
        SCOPED_TRACE(build.name);
        // Swaps the versions: the version 4 build is loaded as 3, any other as 4.
        const int32_t other = build.version == 4 ? 3 : 4;
        HAcqErr result = 0;
        std::string error;
        EXPECT_FALSE(InterfaceModule::load(build.path, other, result, error));
        EXPECT_EQ(result, HACQ_ERR_NO_INTERFACE);
        // The message has to name the module's own version, not the one the host asked for.
        EXPECT_NE(error.find("version " + std::to_string(build.version)), std::string::npos)
            << error;
    }
    // The same refusal once more through a whole host, where the open has to pass the loader's
    // error on.
    Host host(4);
    Host::Handle handle = 0;
    EXPECT_EQ(host.open(kHalcon70.path, rgb(), handle), HACQ_ERR_NO_INTERFACE);
}

} // namespace
} // namespace halcon_test
