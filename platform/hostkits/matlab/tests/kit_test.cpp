// The kit as an adaptor and the toolbox use it, with an adaptor of the test's own.
#include "velm/imaqkit/kit_host.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <future>
#include <vector>

namespace {

namespace kit = ::imaqkit;
using velm::imaqkit::Engine;
using velm::imaqkit::HardwareInfo;
using velm::imaqkit::outstanding_allocations;

// Drives the engine from both sides, as the toolbox that starts, stops and sets properties and as
// an adaptor that delivers frames. The test adaptor has no thread of its own for frames: a test
// calls frame() once per simulated device frame, so the counts are exact. During startCapture and
// stopCapture it records what the manager answers, and the tests check those records afterwards.
// The fixture also checks that nothing allocated through the kit outlives a test.
constexpr int kWidth = 4, kHeight = 2;

// Answers start capture as told and records what the manager said while the kit called it.
class TestAdaptor final : public kit::IAdaptor {
public:
    using IAdaptor::IAdaptor;

    int getMaxWidth() const override { return kWidth; }
    int getMaxHeight() const override { return kHeight; }
    int getFrameType() const override { return kit::frametypes::BGR24_PACKED; }
    int getNumberOfBands() const override { return 3; }
    const char* getDriverDescription() const override { return "test"; }
    const char* getDriverVersion() const override { return "1"; }
    bool openDevice() override { return true; }
    bool closeDevice() override { return true; }
    bool startCapture() override {
        ++starts;
        // Taken before the answer is given, to show that the object does not count as running
        // while its start is still undecided.
        running_in_start = getAdaptorManager()->isAcquisitionRunning();
        return start_answer;
    }
    // A grab thread's calls while the kit waits for the stop: they must not block on the kit.
    bool stopCapture() override {
        ++stops;
        acquiring_in_stop = getAdaptorManager()->isDeviceAcquiring();
        // The questions are asked from a second thread because a lock held by the stopping thread
        // would block only others if it were recursive.
        auto grab = std::async(std::launch::async, [this] {
            return getAdaptorManager()->isFrameWanted() && getAdaptorManager()->isDeviceAcquiring();
        });
        // The wait has a limit so that a blocked call is recorded as false.
        grab_not_blocked = grab.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
        return true;
    }

    // What a frame callback does with one frame of the device.
    void frame(uint8_t fill) {
        kit::IAdaptorManager* manager = getAdaptorManager();
        // A frame is built only when the manager wants it, as with an interval of 2, where every
        // second one is skipped.
        if (manager->isFrameWanted()) {
            kit::IFrameFactory* factory = getEngine()->getFrameFactory();
            kit::IAdaptorFrame* f =
                factory->makeFrame(kit::frametypes::BGR24_PACKED, kWidth, kHeight);
            std::vector<uint8_t> image(kWidth * kHeight * 3, fill);
            f->setImage(image.data(), kWidth, kHeight, 0, 0);
            f->setTime(kit::getCurrentTime());
            // The frame is handed over here and not touched afterwards.
            factory->deliverFrame(f);
        }
        // Called for skipped frames as well: the interval is counted in device frames, not in
        // delivered ones.
        manager->frameAcquired();
    }

    bool start_answer = true;
    int starts = 0, stops = 0;
    // Each flag starts at the opposite of what the tests expect, so a callback that never ran
    // cannot pass for a good answer.
    bool running_in_start = true, acquiring_in_stop = false, grab_not_blocked = false;
};

// Restarts the acquisition around each set, as an adaptor may.
class RestartListener final : public kit::IPropPostSetListener {
public:
    RestartListener(kit::IAdaptor* adaptor, std::vector<int>* seen)
        : adaptor_(adaptor), seen_(seen) {}
    void notify(kit::IPropInfo* property, void* value) override {
        // The property in these tests is an enumeration, and its value arrives as an INT32. The
        // type is checked before the pointer is cast.
        ASSERT_EQ(property->getPropertyType(), kit::propertytypes::INT32);
        seen_->push_back(*static_cast<int32_t*>(value));
        kit::IAdaptorManager* manager = adaptor_->getAdaptorManager();
        // A set on an idle object must not start it, so the restart happens only while running.
        if (manager->isAcquisitionRunning()) {
            manager->stopAcquisition();
            manager->startAcquisition();
        }
    }

private:
    // Neither pointer is owned. The vector is a local of the test, so the listener must not be
    // notified once the test body has returned.
    kit::IAdaptor* adaptor_;
    std::vector<int>* seen_;
};

// A device with one format, an object with one read-only "whileRunning" property and an adaptor.
class KitTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto* device = hardware_.createDeviceInfo(1, "dev");
        hardware_.addDevice(device);
        auto* format = device->createDeviceFormat(1, "F");
        device->addDeviceFormat(format, true);
        // The engine is built on the device held by hardware_, so the device and its default
        // format have to be added first.
        engine_.emplace(*hardware_.device(1), "F");
        // The engine is its own property factory; &* takes its address out of the optional.
        kit::IPropFactory* factory = &*engine_;
        kit::IPropInfo* mode = factory->createEnumProperty("Mode", "one", 1);
        factory->addEnumValue(mode, "two", 2);
        factory->setPropReadOnly(mode, "whileRunning");
        ASSERT_TRUE(factory->addProperty(mode, 0));
        adaptor_ = new TestAdaptor(&*engine_);
    }
    void TearDown() override {
        // The adaptor was built on the engine, so it goes first. The count is taken once both are
        // gone, when a leftover block can only be a leak.
        delete adaptor_;
        engine_.reset();
        EXPECT_EQ(outstanding_allocations().blocks, 0u);
    }

    HardwareInfo hardware_;
    std::optional<Engine> engine_;
    TestAdaptor* adaptor_ = nullptr;
};

TEST_F(KitTest, AllocationsAreCountedAndARefusedNothrowNewAnswersNull) {
    void* block = kit::imaqmalloc(100);
    EXPECT_EQ(outstanding_allocations().blocks, 2u); // the adaptor and the block
    kit::imaqfree(block);
    velm::imaqkit::refuse_allocations(true);
    // With the nothrow form a refused allocation gives null and the constructor does not run, so
    // there is nothing to delete.
    EXPECT_EQ(new (std::nothrow) TestAdaptor(&*engine_), nullptr);
    EXPECT_EQ(engine_->makeFrame(kit::frametypes::BGR24_PACKED, kWidth, kHeight), nullptr);
    // The refusal stays in force until it is lifted, so it is undone before the test goes on.
    velm::imaqkit::refuse_allocations(false);
    // Only the fixture's adaptor is left: the freed block and the two refused attempts add
    // nothing.
    EXPECT_EQ(outstanding_allocations().blocks, 1u);
}

TEST_F(KitTest, RunningOnlyAfterStartAnsweredTrueAndUntilStopReturned) {
    adaptor_->start_answer = false;
    EXPECT_FALSE(engine_->start(1, 1));
    EXPECT_FALSE(engine_->running());

    adaptor_->start_answer = true;
    ASSERT_TRUE(engine_->start(1, 1));
    EXPECT_FALSE(adaptor_->running_in_start);
    EXPECT_TRUE(engine_->running() && engine_->acquiring());
    EXPECT_FALSE(engine_->start(1, 1)) << "a running object does not start again";
    // One start that the adaptor refused and one it accepted. The third call was turned down by
    // the engine without reaching the adaptor.
    EXPECT_EQ(adaptor_->starts, 2);

    engine_->stop();
    // The device still counts as acquiring inside stopCapture; both states are cleared by the time
    // stop returns.
    EXPECT_TRUE(adaptor_->acquiring_in_stop);
    EXPECT_TRUE(adaptor_->grab_not_blocked) << "the kit held its lock while calling the adaptor";
    EXPECT_FALSE(engine_->running() || engine_->acquiring());
}

TEST_F(KitTest, FramesWantedUpToFramesPerTriggerEveryIntervalFrames) {
    // With 3 frames at interval 2, five device frames keep 0, 2 and 4, while four keep only 0 and
    // 2. With 10 at interval 3, seven device frames keep 0, 3 and 6. The first case keeps 0, 1 and
    // 2 and ignores the last two.
    const struct {
        uint64_t frames, interval, device_frames, kept;
    } cases[] = {{3, 1, 5, 3}, {3, 2, 5, 3}, {3, 2, 4, 2}, {10, 3, 7, 3}};
    for (const auto& c : cases) {
        ASSERT_TRUE(engine_->start(c.frames, c.interval));
        for (uint64_t i = 0; i < c.device_frames; ++i)
            adaptor_->frame(uint8_t(i));
        engine_->stop();
        // Taking the frames empties the engine for the next case, whose size check would otherwise
        // count these as well.
        const auto frames = engine_->take_frames();
        ASSERT_EQ(frames.size(), c.kept) << c.frames << " every " << c.interval;
        // Each frame is filled with its device index, so the fill tells which one was kept: at
        // interval 3, kept frame 2 holds 6.
        for (size_t k = 0; k < frames.size(); ++k)
            EXPECT_EQ(frames[k]->image()[0], uint8_t(k * c.interval));
        // Acquired counts what the device produced, including frames that were not kept.
        EXPECT_EQ(engine_->frames_acquired(), c.device_frames);
    }
}

TEST_F(KitTest, ReadOnlyWhileRunningSetIsRefusedWhileRunningAndListenersSeeStoredValues) {
    std::vector<int> seen;
    const int id = engine_->getPropertyIdentifier(0);
    ASSERT_EQ(engine_->getNumberOfProperties(), 1);
    // The listener is handed to the engine and not deleted here.
    ASSERT_TRUE(engine_->addPostSetListener(id, new RestartListener(adaptor_, &seen)));

    ASSERT_TRUE(engine_->start(5, 1));
    // Refused before anything changes: the stored value stays 1 and the listener hears nothing.
    EXPECT_EQ(engine_->set_property("Mode", "two"), Engine::SetResult::read_only);
    EXPECT_EQ(engine_->property("Mode")->value(), 1);
    EXPECT_TRUE(seen.empty());

    // The seam reaches the listener while running: the manager's stop and start go through the
    // adaptor.
    EXPECT_TRUE(engine_->notify_listeners("Mode", 2));
    EXPECT_EQ(seen, std::vector<int>{2});
    EXPECT_EQ(adaptor_->stops, 1);
    // One start from the test and one from the listener's restart, which also accounts for the
    // single stop.
    EXPECT_EQ(adaptor_->starts, 2);
    EXPECT_TRUE(engine_->running());

    engine_->stop();
    // Names match without regard to case or to surrounding spaces.
    EXPECT_EQ(engine_->set_property("Mode", " TWO "), Engine::SetResult::done);
    EXPECT_EQ(engine_->property("Mode")->value_name(), "two");
    // The second 2 comes from the set just made on the stopped object.
    EXPECT_EQ(seen, (std::vector<int>{2, 2}));
    EXPECT_EQ(engine_->set_property("Mode", "three"), Engine::SetResult::unknown_value);
    EXPECT_EQ(engine_->set_property("Speed", "one"), Engine::SetResult::unknown_property);
}

TEST(KitFrame, SetImageCopiesTheRegionAtItsOffsets) {
    velm::imaqkit::FramePtr frame(
        velm::imaqkit::Frame::make(kit::frametypes::YCBYCR16_PACKED, 2, 2));
    ASSERT_TRUE(frame);
    std::vector<uint8_t> image(4 * 3 * 2); // 4 x 3 pixels of 2 bytes
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = uint8_t(i);
    // Source rows are 4 pixels of 2 bytes, so 8 bytes. Offset (1, 1) starts at 8 + 2 = 10, giving
    // bytes 10 to 13 for the first row and 18 to 21 for the second.
    ASSERT_TRUE(frame->setImage(image.data(), 4, 3, 1, 1));
    // Clearing the source shows that the frame holds a copy and not a pointer into it.
    image.assign(image.size(), 0);
    EXPECT_EQ(std::vector<uint8_t>(frame->image(), frame->image() + 8),
              (std::vector<uint8_t>{10, 11, 12, 13, 18, 19, 20, 21}));
    // Column 3 plus the frame's width of 2 reaches 5, beyond the 4 columns of the source.
    EXPECT_FALSE(frame->setImage(image.data(), 4, 3, 3, 0)) << "past the right edge";
    EXPECT_FALSE(frame->setImage(nullptr, 2, 2, 0, 0));
    // A frame type the kit does not know and a zero width both give null instead of a frame.
    EXPECT_EQ(velm::imaqkit::Frame::make(0x1234, 2, 2), nullptr);
    EXPECT_EQ(velm::imaqkit::Frame::make(kit::frametypes::BGR24_PACKED, 0, 2), nullptr);
}

} // namespace
