// What the toolbox lists and what a video input object of each format offers.
#include "imaq_fixture.h"

namespace imaq_test {
namespace {

using velm::imaqkit::Property;
using velm::imaqkit::ReadOnly;

using HwInfo = ImaqTest;

TEST_F(HwInfo, OneDeviceWithTwoFormatsAdaptorDataOnTheDefaultOnly) {
    boot();
    const auto& adaptors = toolbox_.hwinfo();
    // The size checks are fatal because the lines after them index into the lists or take the
    // front.
    ASSERT_EQ(adaptors.size(), 1u);
    const velm::imaqhost::LoadedAdaptor& adaptor = *adaptors.front();
    EXPECT_EQ(adaptor.name, kAdaptor);
    ASSERT_TRUE(adaptor.module) << adaptor.error;
    const auto& devices = adaptor.hardware->devices();
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices[0]->getDeviceID(), 1);
    EXPECT_STREQ(devices[0]->getDeviceName(), "velmoraimaq");
    const auto& formats = devices[0]->formats();
    ASSERT_EQ(formats.size(), 2u);
    EXPECT_STREQ(formats[0]->getFormatName(), "RS170");
    EXPECT_EQ(formats[0]->getFormatID(), 1);
    EXPECT_STREQ(formats[1]->getFormatName(), "PAL");
    EXPECT_EQ(formats[1]->getFormatID(), 2);
    // The same object, not just an equal name: getAvailHW marks RS170 as the default when it adds
    // it.
    EXPECT_EQ(devices[0]->default_format(), formats[0]);
    EXPECT_NE(formats[0]->getAdaptorData(), nullptr);
    EXPECT_EQ(formats[1]->getAdaptorData(), nullptr);
    // The text spans two lines of the listing. The line break right after "PAL" shows that the
    // second format is marked neither as the default nor as having adaptor data.
    EXPECT_NE(velm::imaqhost::hardware_listing(adaptors).find(
                  "format 1 \"RS170\" (default) with adaptor data\n    format 2 \"PAL\"\n"),
              std::string::npos);
}

TEST_F(HwInfo, BothFormatsOfferBothSourcesAndPropertiesReadOnlyWhileRunning) {
    boot();
    const struct {
        const char* name;
        std::vector<std::pair<std::string, int>> values; // the default first
    } properties[] = {
        {"SyncInput", {{"green", 1}, {"red", 2}, {"blue", 3}, {"externalSync", 4}}},
        {"Format", {{" RGB_24bit", 1}, {"YCrCb_20bit", 2}}},
    };
    // getDeviceAttributes ignores the format's name, so the same lists are expected for both.
    for (const char* format : {"RS170", "PAL"}) {
        SCOPED_TRACE(format);
        VideoInput* o = object(format);
        ASSERT_TRUE(o);
        const Engine& engine = o->engine();
        ASSERT_EQ(engine.sources().size(), 2u);
        // Both identifiers are 1, so the order and the names are what tell the sources apart.
        EXPECT_EQ(engine.sources()[0].name, "ORVVelmoraSource");
        EXPECT_EQ(engine.sources()[0].identifier, 1);
        EXPECT_EQ(engine.sources()[1].name, "input1");
        EXPECT_EQ(engine.sources()[1].identifier, 1);
        ASSERT_EQ(engine.properties().size(), 2u);
        for (size_t i = 0; i < 2; ++i) {
            const Property& p = *engine.properties()[i];
            EXPECT_EQ(p.name(), properties[i].name);
            std::vector<std::pair<std::string, int>> values;
            for (const Property::Value& v : p.values())
                values.emplace_back(v.name, v.value);
            EXPECT_EQ(values, properties[i].values) << p.name();
            // Before any set, a property holds the value it was created with, the first of its
            // list: 1 for both.
            EXPECT_EQ(p.value(), properties[i].values.front().second);
            EXPECT_EQ(p.read_only(), ReadOnly::while_running);
        }
        // The two formats come to 3 differently: RS170 through its VelmoraFormat, PAL through the
        // fallback for a format without adaptor data.
        EXPECT_EQ(o->adaptor()->getNumberOfBands(), 3);
        toolbox_.remove(o);
    }
}

using Construction = ImaqTest;

// The size of the input when the object was made, whatever the input does later.
TEST_F(Construction, MaximumSizeIsTheInputsAtConstructionAndTheTextsAreFixed) {
    // Only the second case can tell a kept size from a fresh one: 1080i50 has the same 1920 x 1080
    // picture as 1080p25, but not the 1280 x 720 of 720p50.
    const struct {
        const char* standard;
        int width, height;
    } cases[] = {{"1080p25", 1920, 1080}, {"720p50", 1280, 720}};
    for (const auto& c : cases) {
        // The session goes before the machine is booted again, so that the adaptor of the previous
        // case does not outlive the board it opened. In the first case there is nothing to drop.
        toolbox_.reset();
        boot(c.standard);
        VideoInput* o = object();
        ASSERT_TRUE(o);
        // The input changes after the constructor has read the camera status. The maximum size
        // must still be the one read then, so an adaptor that asked the board again would fail the
        // 720p50 case.
        board().change_standard("1080i50", 0);
        ASSERT_TRUE(velm::kernel::test::wait_idle(0));
        imaqkit::IAdaptor* adaptor = o->adaptor();
        EXPECT_EQ(adaptor->getMaxWidth(), c.width) << c.standard;
        EXPECT_EQ(adaptor->getMaxHeight(), c.height) << c.standard;
        EXPECT_EQ(adaptor->getFrameType(), imaqkit::frametypes::BGR24_PACKED);
        EXPECT_STREQ(adaptor->getDriverDescription(), "MyDevice_Driver");
        EXPECT_STREQ(adaptor->getDriverVersion(), "1.0.0");
        EXPECT_TRUE(adaptor->openDevice());
        EXPECT_TRUE(adaptor->closeDevice());
    }
}

// The constructor reads the camera status only when ORVSDI_Init gives a handle. Without a board
// the object is still made, its maximum width stays 0, and the failure shows when the device is to
// be opened.
TEST_F(Construction, WithoutABoardTheAdaptorIsMadeButDoesNotOpen) {
    boot(std::vector<velm::sim::BoardConfig>{});
    VideoInput* o = object();
    ASSERT_TRUE(o);
    EXPECT_FALSE(o->adaptor()->openDevice());
    EXPECT_EQ(o->adaptor()->getMaxWidth(), 0);
    std::string error;
    // Called directly and not through the fixture's start, which takes a refusal as a failure of
    // the test.
    EXPECT_FALSE(o->start(Acquisition{1, 1, kWait}, error));
    EXPECT_EQ(error, "the device did not open");
    EXPECT_FALSE(o->engine().running());
}

} // namespace
} // namespace imaq_test
