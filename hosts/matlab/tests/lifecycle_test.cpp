// Frames that carry no picture, the end of a grab, deleting a running object and the reset.
#include "imaq_fixture.h"

#include <dlfcn.h>

#include <filesystem>

namespace imaq_test {
namespace {

using Lifecycle = ImaqTest;

// An aborted transfer and the status record of a format change reach the callback without a
// buffer: they are neither delivered nor counted, and the grab ends with the change.
TEST_F(Lifecycle, AbortedFramesAndTheFormatChangeAreNeitherDeliveredNorCounted) {
    boot();
    VideoInput* o = object();
    ASSERT_TRUE(o);
    Engine& engine = o->engine();
    start(*o, 100);
    step(1);
    board().inject(velm::sim::OneShotFault::dma_abort, 0);
    step(2);
    ASSERT_TRUE(engine.wait_acquired(2, kWait));
    EXPECT_EQ(board().counters(0).aborted, 1u);
    // The signal drops and comes back as another standard: the grab thread ends the grab at the
    // next frame at the latest, and the card writes no frame after it.
    board().change_standard("720p50", 1);
    ASSERT_TRUE(velm::kernel::test::wait_idle(0));
    step(1); // the gap
    uint64_t completed = board().counters(0).completed;
    for (int i = 0; i < 100; ++i) {
        step(1);
        if (board().counters(0).completed == completed)
            break;
        completed = board().counters(0).completed;
    }
    EXPECT_EQ(board().counters(0).completed, completed) << "the grab did not end";
    EXPECT_EQ(engine.frames_acquired(), 2u);
    EXPECT_EQ(engine.frames_delivered(), 2u);
    o->stop();
}

size_t thread_count() {
    size_t n = 0;
    for ([[maybe_unused]] const auto& task : std::filesystem::directory_iterator("/proc/self/task"))
        ++n;
    return n;
}

TEST_F(Lifecycle, DeletingARunningObjectStopsItsGrabAndTheResetUnloadsTheAdaptor) {
    boot();
    const size_t threads = thread_count();
    VideoInput* o = object();
    ASSERT_TRUE(o);
    start(*o, 10);
    step(2);
    ASSERT_TRUE(o->engine().wait_kept(2, kWait));
    toolbox_.remove(o);

    VideoInput* next = object();
    ASSERT_TRUE(next);
    start(*next, 1);
    step(1);
    EXPECT_TRUE(next->engine().wait_kept(1, kWait)) << "port 0 was released";

    toolbox_.reset();
    EXPECT_EQ(dlopen(VELMORAIMAQ_PATH, RTLD_LAZY | RTLD_NOLOAD), nullptr) << "still mapped";
    EXPECT_EQ(thread_count(), threads);
    EXPECT_EQ(velm::imaqkit::outstanding_allocations().blocks, 0u);
}

} // namespace
} // namespace imaq_test
